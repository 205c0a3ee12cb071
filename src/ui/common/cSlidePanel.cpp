/*
 * Folds a panel to a strip one pixel wide or high and hides it, or brings it back, in one
 * synchronous pass. Clicks on the button, the background or the panel itself end in Collapse,
 * which moves through a transitional state to the end state. SetState is the one place where the
 * state changes: it switches the children, the cursor and the button's picture, and emits the end
 * signals. Init must run first, since it records the full size that unfolding relies on.
 */
#include "ui/common/cSlidePanel.h"

#include "services/FileUtils.h"

#include <QCheckBox>
#include <QEvent>
#include <QMouseEvent>
#include <QScrollArea>

TSlidePanel::TSlidePanel(QWidget* owner)
    : QFrame(owner)
{
    mOpenCloseButton = new TClickableImage(this);
    mOpenCloseButton->setObjectName(QStringLiteral("KVX_SlidePanelButton"));
    mOpenCloseButton->setCursor(Qt::PointingHandCursor);
    mOpenCloseButton->setFixedSize(30, 30);
    mOpenCloseButton->setScaledContents(true);
}

QString TSlidePanel::OpenButtonPicture()
{
    // The path is appended directly, so the folder has to end with a separator.
    return GetExeFolder() + QStringLiteral("Assets/Filterpanel/circle-button-open-screen.png");
}

QString TSlidePanel::CloseButtonPicture()
{
    return GetExeFolder() + QStringLiteral("Assets/Filterpanel/circle-button-close-screen.png");
}

void TSlidePanel::Loaded()
{
    hide();
}

void TSlidePanel::Init(TPanelState pState, TCollapseDirection pDirection, bool pVisible,
                       const QString& pBackgroundImage, QScrollArea* pScrollBox)
{
    SetState(pState);
    mDirection = pDirection;
    // The full size is read before a collapsed start shrinks the panel; afterwards it would be
    // lost.
    mHeight = height();
    mWidth = width();

    // Centres the 30 pixel button on the right edge: a panel of 250 by 600 puts it at 235, 285,
    // half of it past the edge.
    mOpenCloseButton->move(width() - 15, height() / 2 - 15);

    setVisible(pVisible);
    // A collapsed start hides the panel even when pVisible is true.
    if (mState == psCollapsed) {
        if (mDirection == cdUp || mDirection == cdDown)
            resize(width(), 1);
        else
            resize(1, height());
        hide();
    }

    mMinHeight = 1;
    mMinWidth = 1;

    if (SafeFileExists(pBackgroundImage)) {
        QWidget* host = pScrollBox ? static_cast<QWidget*>(pScrollBox) : this;
        mBackground = new TClickableImage(host);
        mBackground->setObjectName(QStringLiteral("KVX_SlidePanelBackground"));
        mBackground->setPixmap(QPixmap(pBackgroundImage));
        mBackground->setScaledContents(true);
        mBackground->setGeometry(host->rect());
        // Kept at the bottom of the stack so that it does not cover the host's other children.
        mBackground->lower();
        mBackground->show();
        // The host's resize events reach eventFilter, which keeps the picture filling it.
        host->installEventFilter(this);
        connect(mBackground, &TClickableImage::clicked, this, &TSlidePanel::ExpandBackgroundClick);
    }

    if (pScrollBox)
        mOpenCloseButton->setParent(pScrollBox);

    // A unique connection keeps one click to one call; a doubled one would fold and unfold the
    // panel at once.
    connect(mOpenCloseButton, &TClickableImage::clicked, this, &TSlidePanel::CollapseButtonClick,
            Qt::UniqueConnection);
    mOpenCloseButton->setCursor(Qt::PointingHandCursor);
    mOpenCloseButton->raise();
    // Qt hides a widget when its parent changes, so the button has to be shown again.
    mOpenCloseButton->show();
}

void TSlidePanel::Collapse()
{
    EnableChildren(false);
    const bool folding = mState == psExpanded;
    if (folding) {
        // The end state is set before the signal, so IsExpanding already gives the new direction
        // inside the owner's handler.
        mEndState = psCollapsed;
        emit OnPanelBeginCollapse(this);
        SetState(psCollapsing);
    } else {
        mEndState = psExpanded;
        emit OnPanelBeginExpand(this);
        SetState(psExpanding);
    }
    FoldTo(folding);
    // Set after the resize, so handlers of the end signals see the final size. For an unfold this
    // step also enables the children again.
    SetState(mEndState);
}

void TSlidePanel::FoldTo(bool folded)
{
    const bool byHeight = mDirection == cdUp || mDirection == cdDown;
    if (folded) {
        hide();
        if (byHeight)
            resize(width(), mMinHeight);
        else
            resize(mMinWidth, height());
        return;
    }
    // With a full width of 250 and a minimum of 1, the panel unfolds to 249. It is resized while
    // still hidden, so it appears at its final size.
    if (byHeight)
        resize(width(), mHeight - mMinHeight);
    else
        resize(mWidth - mMinWidth, height());
    show();
}

void TSlidePanel::SetState(TPanelState state)
{
    // Setting the current state again does nothing, so the end signals come only with a real
    // change.
    if (state == mState)
        return;
    if (mState == psExpanded)
        EnableChildren(false);
    else if (state == psExpanded)
        EnableChildren(true);

    // Read before mState is overwritten; the cursor choice below depends on the old state.
    const bool leavingCollapsed = mState == psCollapsed;
    mState = state;
    unsetCursor();
    if (leavingCollapsed)
        setCursor(Qt::PointingHandCursor);

    // A missing picture leaves the button as it is.
    const QString picture =
        (state == psExpanded || state == psCollapsing) ? CloseButtonPicture() : OpenButtonPicture();
    if (SafeFileExists(picture)) {
        const QPixmap pixmap(picture);
        if (!pixmap.isNull())
            mOpenCloseButton->setPixmap(pixmap);
    }

    // The alignment is none while the panel moves and left in both end states.
    if ((state == psCollapsing || state == psExpanding) && mAlign != TPanelAlign::alNone)
        mAlign = TPanelAlign::alNone;
    if (state == psCollapsed) {
        mAlign = TPanelAlign::alLeft;
        emit OnPanelCollapsed(this);
    } else if (state == psExpanded) {
        mAlign = TPanelAlign::alLeft;
        emit OnPanelExpanded(this);
    }
}

void TSlidePanel::EnableChildren(bool enabled)
{
    // Only direct children are visited, as Qt passes the disabled state down to their descendants.
    // Scroll areas are skipped because Init may have put the button and the background inside one,
    // and disabling it would block the clicks that unfold the panel.
    for (QObject* child : children()) {
        auto* widget = qobject_cast<QWidget*>(child);
        if (!widget || widget == mOpenCloseButton || widget == mBackground || qobject_cast<QScrollArea*>(widget))
            continue;
        widget->setEnabled(enabled);
    }
    RecolourCaptions();
}

void TSlidePanel::RecolourCaptions()
{
    // The panel lies on a dark picture in every look: its captions are white.
    const auto whiten = [](QWidget* widget) {
        QPalette palette = widget->palette();
        palette.setColor(QPalette::WindowText, Qt::white);
        palette.setColor(QPalette::Disabled, QPalette::WindowText, Qt::white);
        widget->setPalette(palette);
        widget->update();
    };
    // The search goes through all levels, so captions inside a scroll area are reached too.
    for (QLabel* label : findChildren<QLabel*>()) {
        if (label != mOpenCloseButton && label != mBackground)
            whiten(label);
    }
    for (QCheckBox* box : findChildren<QCheckBox*>())
        whiten(box);
}

void TSlidePanel::Invalidate()
{
    RecolourCaptions();
    update();
}

void TSlidePanel::CollapseButtonClick()
{
    Collapse();
}

void TSlidePanel::ExpandBackgroundClick()
{
    // The background only unfolds; folding an expanded panel is left to the button.
    if (mState != psExpanded)
        Collapse();
}

void TSlidePanel::mouseReleaseEvent(QMouseEvent* event)
{
    QFrame::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton)
        ExpandBackgroundClick();
}

bool TSlidePanel::eventFilter(QObject* watched, QEvent* event)
{
    // The background fills its parent as that is resized.
    if (mBackground && watched == mBackground->parent() && event->type() == QEvent::Resize)
        mBackground->setGeometry(static_cast<QWidget*>(watched)->rect());
    // The resize is only observed: the event still goes on to the host.
    return QFrame::eventFilter(watched, event);
}
