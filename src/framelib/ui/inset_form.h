#pragma once
// TInsetForm, "Inset Values": the left and top inset offsets of a frame group (or of one frame
// that has offsets of its own), 0 to 500 pixels at the frame's full size. The dialog only
// holds the two values; runInsetSettings() reads and writes the group's settings file.
#include "framelib/inset_offsets.h"

#include <QDialog>

class QSpinBox;
class QPushButton;

namespace mw {

class FrameBrowser;

class TInsetForm : public QDialog {
    Q_OBJECT
public:
    explicit TInsetForm(QWidget* parent = nullptr);

    // Values outside 0..500 show as the nearest end of the range.
    void setOffsets(InsetOffsets offsets);
    InsetOffsets offsets() const;

    QSpinBox* leftField() const { return m_seLOffset; }
    QSpinBox* topField() const { return m_seTOffset; }
    QPushButton* okButton() const { return m_ok; }
    QPushButton* cancelButton() const { return m_cancel; }

private:
    QSpinBox* m_seLOffset = nullptr;
    QSpinBox* m_seTOffset = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
};

// Where the dialog reads and writes for the browser's state: the selected thumbnail's folder
// and frame name, or, with nothing selected, the group the drop-down list shows and the
// section "noframe".
struct InsetTarget {
    QString groupFolder;  // ends with "/"
    QString frameName;
};
InsetTarget insetTarget(const FrameBrowser& browser);

// The "Inset Settings..." command: shows the dialog over `parent` with the offsets the group's
// settings file holds for the target; on OK writes them back by the same rule on the file as it
// is then. Cancel touches nothing. Throws mw::FileError ("Unable to write to <path>") when the
// file cannot be written; the old file is then left whole.
void runInsetSettings(QWidget* parent, const FrameBrowser& browser);

} // namespace mw
