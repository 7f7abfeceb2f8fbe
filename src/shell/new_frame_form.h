#pragma once
// File, "New Frame from Picture...": turns one picture of a whole frame into a frame of the
// user's library. The dialog holds the choices and shows the new frame around the current
// photo; runNewFrameFromPicture() writes the frame when the user saves.
#include "compose/frame_preview.h"
#include "framelib/frame_maker.h"
#include "framelib/layered_library.h"
#include "imaging/image.h"
#include "settings/ui/desktop_services.h"

#include <QDialog>
#include <QString>
#include <QStringList>

#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTimer;

namespace mw {

class TNewFrameForm : public QDialog {
    Q_OBJECT
public:
    // `groups`: the library's groups, offered in the group list; `photo`: what the preview
    // frames (a small copy is enough).
    TNewFrameForm(const QStringList& groups, const Image& photo, QWidget* parent = nullptr);

    // Reads the picture and finds its border; the reason it cannot be used shows in the dialog.
    void setPicturePath(const QString& path);

    // What Save writes, once the picture is read and the names are given.
    const Image& picture() const { return m_picture; }
    NewFrameRequest request() const;
    // Why Save is not possible now (empty when it is).
    QString problem() const { return m_problem; }

    QLineEdit* pictureEdit() const { return m_pictureEdit; }
    QSpinBox* dpiField() const { return m_dpi; }
    QSpinBox* borderField() const { return m_border; }
    QCheckBox* insetCheck() const { return m_insetCheck; }
    QSpinBox* insetField() const { return m_inset; }
    QComboBox* groupBox() const { return m_group; }
    QLineEdit* nameEdit() const { return m_name; }
    QLabel* previewLabel() const { return m_preview; }
    QPushButton* saveButton() const { return m_save; }

private:
    void browse();
    // Slices the picture with the border shown and checks the names; schedules the preview.
    void update();
    void showPreview();

    QString m_picturePath;
    Image m_picture;
    std::optional<FramePieceSet> m_pieces;
    std::optional<PreviewPhoto> m_photo;  // the current photo, shrunk once
    QString m_problem;

    QLineEdit* m_pictureEdit = nullptr;
    QSpinBox* m_dpi = nullptr;
    QSpinBox* m_border = nullptr;
    QCheckBox* m_insetCheck = nullptr;
    QSpinBox* m_inset = nullptr;
    QComboBox* m_group = nullptr;
    QLineEdit* m_name = nullptr;
    QLabel* m_preview = nullptr;
    QLabel* m_problemLabel = nullptr;
    QPushButton* m_save = nullptr;
    QTimer* m_previewTimer = nullptr;
};

// The command: shows the dialog; on Save writes the frame into the writable root of `library`
// (asking before it replaces a frame of that name). Returns the group and frame name written,
// or nothing when the user cancelled. A refused write is reported in a message box.
struct NewFrameWritten {
    QString group, name;
};
// The new frame goes into the library's writable root; a name that an installed frame has is
// asked about first, as is one the user's own library has.
std::optional<NewFrameWritten> runNewFrameFromPicture(const DesktopServices& desktop, QWidget* parent,
                                                      const FrameLibrary& library, const QStringList& groups,
                                                      const Image& photo);

// The browser's "Delete My Frame..." on the frame of `thumbnailPath` (in the user's library):
// asked first, then its files go from both sets. True when the user said yes (the listing is
// then out of date).
bool runDeleteMyFrame(const DesktopServices& desktop, QWidget* parent, const FrameLibrary& library,
                      const QString& thumbnailPath);

} // namespace mw
