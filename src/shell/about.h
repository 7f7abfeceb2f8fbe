#pragma once
// TAboutBox: the modal About box. "About..." builds a fresh one every time; it deletes itself
// when closed.
#include <QDialog>

#include <functional>

class QLabel;

namespace mw {

class TAboutBox : public QDialog {
    Q_OBJECT
public:
    // `openWebPage` follows the link (and says so when nothing can).
    TAboutBox(QWidget* owner, std::function<void(const QString& address)> openWebPage);

    // The address the link opens.
    static QString webAddress();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FormCreate();
    void FormShow();
    void ClickForURL(QLabel* link);

    QLabel* m_productName = nullptr;
    QLabel* m_version = nullptr;
    std::function<void(const QString&)> m_openWebPage;
};

} // namespace mw
