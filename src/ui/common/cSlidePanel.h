#pragma once
// A panel that the user folds away and brings back with a round button at
// its edge (the main window's filter panel). Folding is immediate; four
// signals tell the owner when a fold or unfold begins and ends so that it
// can lay out the area beside the panel again.
#include "ui/common/cClickableImage.h"
#include "ui/common/cSizePanel.h"

#include <QFrame>

class QScrollArea;

enum TPanelState { psCollapsed, psExpanded, psCollapsing, psExpanding };
enum TCollapseDirection { cdUp, cdDown, cdRight, cdLeft };

class TSlidePanel : public QFrame {
    Q_OBJECT
public:
    explicit TSlidePanel(QWidget* owner = nullptr);

    // After the window is built the panel hides itself; Init decides.
    void Loaded();
    // Prepares the panel once, after the window is built. A missing
    // background file gives a panel without picture.
    void Init(TPanelState pState, TCollapseDirection pDirection, bool pVisible, const QString& pBackgroundImage,
              QScrollArea* pScrollBox);
    // Folds an expanded panel, unfolds any other.
    void Collapse();

    TPanelState State() const { return mState; }
    TCollapseDirection Direction() const { return mDirection; }
    TPanelAlign Align() const { return mAlign; }
    bool IsExpanded() const { return mState == psExpanded; }
    bool IsFullyExpanded() const { return mState == psExpanded; }
    bool IsCollapsed() const { return mState == psCollapsed; }
    // Expanding now, or the last change ends expanded.
    bool IsExpanding() const { return mState == psExpanding || mEndState == psExpanded; }
    int FullWidth() const { return mWidth; }
    int FullHeight() const { return mHeight; }

    // Recolours the captions inside the panel, then repaints.
    void Invalidate();

    void CollapseButtonClick();
    void ExpandBackgroundClick();

    TClickableImage* OpenCloseButton() const { return mOpenCloseButton; }
    TClickableImage* Background() const { return mBackground; }

    // The pictures of the round button (in the program's folder).
    static QString OpenButtonPicture();
    static QString CloseButtonPicture();

signals:
    void OnPanelCollapsed(TSlidePanel* sender);
    void OnPanelExpanded(TSlidePanel* sender);
    void OnPanelBeginCollapse(TSlidePanel* sender);
    void OnPanelBeginExpand(TSlidePanel* sender);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void SetState(TPanelState state);
    void EnableChildren(bool enabled);
    void RecolourCaptions();
    void FoldTo(bool folded);

    TPanelState mState = psExpanded;
    TPanelState mEndState = psCollapsed;
    TCollapseDirection mDirection = cdRight;
    TPanelAlign mAlign = TPanelAlign::alNone;
    int mHeight = 0;
    int mWidth = 0;
    int mMinHeight = 0;
    int mMinWidth = 0;
    TClickableImage* mOpenCloseButton = nullptr;
    TClickableImage* mBackground = nullptr;
};
