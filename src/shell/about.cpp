#include "shell/about.h"

#include "shell/icons.h"

#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QPushButton>

namespace mw {

TAboutBox::TAboutBox(QWidget* owner, std::function<void(const QString& address)> openWebPage)
    : QDialog(owner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint), m_openWebPage(std::move(openWebPage))
{
    setObjectName(QStringLiteral("AboutBox"));
    // With WA_DeleteOnClose the dialog frees itself once closed, so the caller keeps no pointer to
    // it.
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(true);
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(12);
    setFont(font);

    auto* panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("Panel1"));
    panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    panel->setLineWidth(2);
    panel->setAutoFillBackground(true);
    QPalette white = panel->palette();
    white.setColor(QPalette::Window, Qt::white);
    white.setColor(QPalette::WindowText, Qt::black);
    panel->setPalette(white);
    panel->setGeometry(7, 8, 307, 337);

    auto* logo = new QLabel(panel);
    logo->setObjectName(QStringLiteral("ProgramIcon"));
    // The 64-pixel logo is centred in the 307-pixel panel: 121 + 64/2 = 153.
    logo->setPixmap(listIcon(IconFramedPicture).pixmap(QSize(64, 64), devicePixelRatioF()));
    logo->setGeometry(121, 24, 64, 64);

    m_productName = new QLabel(panel);
    m_productName->setObjectName(QStringLiteral("ProductName"));
    QFont titleFont = font;
    titleFont.setPixelSize(20);
    titleFont.setBold(true);
    m_productName->setFont(titleFont);
    m_productName->setAlignment(Qt::AlignCenter);
    // Each text label starts 8 pixels in and is 291 wide, so it ends at 299 and leaves 8 pixels
    // free on the panel's right.
    m_productName->setGeometry(8, 104, 291, 30);

    m_version = new QLabel(panel);
    m_version->setObjectName(QStringLiteral("Version"));
    m_version->setAlignment(Qt::AlignCenter);
    m_version->setGeometry(8, 140, 291, 20);

    auto* blurb = new QLabel(QStringLiteral("Decorative frames for your photographs."), panel);
    blurb->setObjectName(QStringLiteral("Comments"));
    blurb->setAlignment(Qt::AlignCenter);
    blurb->setGeometry(8, 178, 291, 20);

    auto* copyright = new QLabel(QStringLiteral("Copyright \u00A9 2004-2026 Quillmoor Software.\nAll rights reserved."), panel);
    copyright->setObjectName(QStringLiteral("Copyright"));
    copyright->setAlignment(Qt::AlignCenter);
    copyright->setGeometry(8, 236, 291, 40);

    auto* link = new QLabel(QStringLiteral("www.quillmoor.example"), panel);
    link->setObjectName(QStringLiteral("WebLink"));
    QFont linkFont = font;
    linkFont.setUnderline(true);
    link->setFont(linkFont);
    QPalette blue = link->palette();
    blue.setColor(QPalette::WindowText, Qt::blue);
    link->setPalette(blue);
    link->setCursor(Qt::PointingHandCursor);
    link->setAlignment(Qt::AlignCenter);
    // The address lives in the hint, where the click handler reads it.
    link->setToolTip(webAddress());
    link->setGeometry(8, 290, 291, 20);

    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("OKButton"));
    QFont bold = font;
    bold.setBold(true);
    ok->setFont(bold);
    ok->setDefault(true);
    ok->setGeometry(123, 350, 77, 27);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    // A label has no click signal; a released press over it counts as the click.
    struct LinkClick : QObject {
        TAboutBox* box;
        QLabel* label;
        // Because the filter is parented to the label, it is deleted with the label. The box
        // pointer is used only while the label, a child of the box, exists.
        LinkClick(TAboutBox* b, QLabel* l) : QObject(l), box(b), label(l) {}
        bool eventFilter(QObject*, QEvent* e) override
        {
            // A release of any mouse button opens the link and is consumed; every other event
            // passes on to the label.
            if (e->type() == QEvent::MouseButtonRelease) {
                box->ClickForURL(label);
                return true;
            }
            return false;
        }
    };
    link->installEventFilter(new LinkClick(this, link));

    // Must run after the panel and OK button are created, since FormCreate finds both by object
    // name.
    FormCreate();
}

QString TAboutBox::webAddress()
{
    return QStringLiteral("https://www.quillmoor.example/mountwell/");
}

void TAboutBox::FormCreate()
{
    // The panel's right edge and the button's bottom edge, each with a 4-pixel margin.
    const QWidget* panel = findChild<QFrame*>(QStringLiteral("Panel1"));
    const QWidget* ok = findChild<QPushButton*>(QStringLiteral("OKButton"));
    // With the panel at x 7 and 307 wide, and the button at y 350 and 27 high, the window is fixed
    // at 318 by 381.
    setFixedSize(panel->geometry().x() + panel->width() + 4, ok->geometry().y() + ok->height() + 4);
}

void TAboutBox::showEvent(QShowEvent* event)
{
    // The texts are set before the base handler runs, so the box never shows with its labels
    // empty.
    FormShow();
    QDialog::showEvent(event);
    // Centred on the main window.
    if (QWidget* owner = parentWidget()) {
        const QRect frame = owner->window()->frameGeometry();
        move(frame.center() - rect().center());
    }
}

void TAboutBox::FormShow()
{
    setWindowTitle(QStringLiteral("About Quillmoor Mountwell"));
    m_productName->setText(QStringLiteral("Quillmoor Mountwell"));
    m_version->setText(QStringLiteral("Ver: %1.%2").arg(MW_VERSION_MAJOR).arg(MW_VERSION_MINOR));
}

void TAboutBox::ClickForURL(QLabel* link)
{
    // The address comes from the label's tooltip, so changing the link means changing the text set
    // there; with no callback the click does nothing.
    const QString address = link->toolTip();
    if (m_openWebPage)
        m_openWebPage(address);
}

} // namespace mw
