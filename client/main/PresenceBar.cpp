/*
 * Shows an OwnPresence and turns picture clicks, menu choices and status-line edits into calls on
 * it. After each call that can fail, reportProblems() shows what went wrong. The event filter on
 * the status line drives the hover frame and the store on leaving. The frame is a sibling laid
 * under the line and is moved along with it on move and resize. The OwnPresence passed in is held
 * by reference and must outlive the bar.
 */
#include "main/PresenceBar.h"

#include "main/OwnPresence.h"
#include "common/PresenceIcons.h"
#include "common/Prompter.h"

#include <QFocusEvent>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QToolButton>

PresenceBar::PresenceBar(OwnPresence& presence, QWidget* parent)
    : QWidget(parent)
    , m_presence(presence)
    , m_picture(new QToolButton(this))
    , m_userName(new QLabel(this))
    , m_frame(new QFrame(this))
    , m_statusLine(new QLineEdit(this))
    , m_menu(new QMenu(this))
{
    m_picture->setObjectName(QStringLiteral("ImageShow"));
    m_picture->setToolTip(QStringLiteral("改变状态"));
    m_picture->setAutoRaise(true);
    m_picture->setIconSize(QSize(PresenceIcons::Size, PresenceIcons::Size));
    m_picture->setFocusPolicy(Qt::NoFocus);
    connect(m_picture, &QToolButton::clicked, this, &PresenceBar::showMenu);

    m_userName->setObjectName(QStringLiteral("lblUserName"));
    QFont bold = m_userName->font();
    bold.setBold(true);
    m_userName->setFont(bold);

    m_menu->setObjectName(QStringLiteral("PopupPresence"));
    static const struct {
        const char* name;
        const char* text;
        const char* show;
    } choices[] = {
        { "MenuOnline", "联机", "online" },
        { "MenuAway", "离开", "away" },
        { "MenuDND", "忙碌", "dnd" },
        { "MenuXA", "隐身", "xa" },
    };
    // Each action captures its show value by copy. Its icon comes from ownIconIndex, so "xa" is
    // drawn with the other-presence picture.
    for (const auto& choice : choices) {
        const QString show = QString::fromLatin1(choice.show);
        QAction* action = m_menu->addAction(PresenceIcons::icon(OwnPresence::ownIconIndex(show)),
            QString::fromUtf8(choice.text), this, [this, show] { choose(show); });
        action->setObjectName(QString::fromLatin1(choice.name));
    }

    // The frame sits behind the status line, one pixel larger on every side.
    m_frame->setObjectName(QStringLiteral("Shape1"));
    m_frame->setStyleSheet(QStringLiteral("QFrame#Shape1 { border: 1px solid rgb(122, 150, 190); }"));
    m_frame->hide();
    m_statusLine->setObjectName(QStringLiteral("editMotion"));
    // This matches OwnPresence::MaxStatusLength, so typed text is never cut; the cut there still
    // applies to stored text.
    m_statusLine->setMaxLength(OwnPresence::MaxStatusLength);
    m_statusLine->setFrame(false);
    m_statusLine->installEventFilter(this);
    // Enter stores first. clearFocus() then sends a FocusOut whose reason is neither popup nor
    // window activation, so leaveStatusLine() runs a second time. That second call finds the text
    // unchanged and sends nothing.
    connect(m_statusLine, &QLineEdit::returnPressed, this, [this] {
        leaveStatusLine();
        m_statusLine->clearFocus();
        emit focusTreeWanted();
    });
    // Starts with the frame hidden and the grey idle text colour.
    setFrameShown(false);

    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setHorizontalSpacing(2);
    layout->setVerticalSpacing(4);
    layout->addWidget(m_picture, 0, 0);
    layout->addWidget(m_userName, 0, 1);
    // The status line spans both columns. The frame is kept out of the layout and placed by
    // placeFrame().
    layout->addWidget(m_statusLine, 1, 0, 1, 2);
    layout->setColumnStretch(1, 1);

    // Draws the icon from the current show, which is "online" until signIn() reads another.
    updatePicture();
}

void PresenceBar::refresh()
{
    updatePicture();
    m_statusLine->setText(m_presence.statusLineText());
    // The cursor goes to 0 so a long status shows from its start.
    m_statusLine->setCursorPosition(0);
}

void PresenceBar::setUserName(const QString& name)
{
    m_userName->setText(name);
}

void PresenceBar::showMenu()
{
    // The menu opens at the picture's bottom-left corner.
    m_menu->popup(m_picture->mapToGlobal(QPoint(0, m_picture->height())));
}

void PresenceBar::choose(const QString& show)
{
    // The picture changes only when the choice was accepted. Problems are checked either way;
    // choose() cleared them first.
    if (m_presence.choose(show)) {
        updatePicture();
    }
    reportProblems();
}

void PresenceBar::updatePicture()
{
    m_picture->setIcon(PresenceIcons::icon(OwnPresence::ownIconIndex(m_presence.show())));
}

void PresenceBar::setFrameShown(bool shown)
{
    m_frame->setVisible(shown);
    if (shown) {
        placeFrame();
        // The line is stacked over the frame, so only the frame's one-pixel edge shows around it.
        m_frame->stackUnder(m_statusLine);
    }
    QPalette palette = m_statusLine->palette();
    palette.setColor(QPalette::Text, shown ? ActiveTextColour : IdleTextColour);
    m_statusLine->setPalette(palette);
}

void PresenceBar::placeFrame()
{
    // Both widgets are children of the bar, so the line's geometry grown by one pixel on each side
    // fits directly.
    m_frame->setGeometry(m_statusLine->geometry().adjusted(-1, -1, 1, 1));
}

void PresenceBar::leaveStatusLine()
{
    setFrameShown(false);
    // Back at the start, the text reads like a label again once the frame is gone.
    m_statusLine->setCursorPosition(0);
    m_presence.leaveStatusLine(m_statusLine->text());
    reportProblems();
}

void PresenceBar::reportProblems()
{
    if (!m_presence.problems().isEmpty()) {
        Prompter::instance().message(
            QStringLiteral("QeLu"), m_presence.problems().join(QLatin1Char('\n')), Prompter::Icon::Warning);
    }
}

bool PresenceBar::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_statusLine) {
        switch (event->type()) {
        case QEvent::Enter:
            setFrameShown(true);
            break;
        case QEvent::Leave:
            // While the user types the frame stays, wherever the pointer goes.
            if (!m_statusLine->hasFocus()) {
                setFrameShown(false);
            }
            break;
        case QEvent::FocusOut: {
            // A context menu or another application taking the focus is no leaving: the
            // user comes back to the same edit.
            const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
            // Other reasons, such as Tab, a click elsewhere or clearFocus(), store the text.
            if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason) {
                leaveStatusLine();
            }
            break;
        }
        // The frame follows every move and resize of the line.
        case QEvent::Move:
        case QEvent::Resize:
            placeFrame();
            break;
        default:
            break;
        }
    }
    // No event is consumed here; the base class decides, and the line still gets all of them.
    return QWidget::eventFilter(watched, event);
}
