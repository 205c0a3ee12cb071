#pragma once
// A sizing panel: docked to one side of its parent (or filling it), it can
// be collapsed and reopened; while collapsed it remembers its open size.
#include <QFrame>

enum class TPanelAlign { alNone, alTop, alBottom, alLeft, alRight, alClient };

class TSizePanel : public QFrame {
    Q_OBJECT
public:
    explicit TSizePanel(TPanelAlign align, QWidget* parent = nullptr);

    TPanelAlign Align() const { return mAlign; }
    // Top and bottom panels size by height, left and right ones by width.
    bool SizesByHeight() const { return mAlign == TPanelAlign::alTop || mAlign == TPanelAlign::alBottom; }
    bool SizesByWidth() const { return mAlign == TPanelAlign::alLeft || mAlign == TPanelAlign::alRight; }

    // The size along the sizing direction as shown now (0 while collapsed).
    int PanelSize() const;
    void SetPanelSize(int size);

    bool HotSpotClosed() const { return mClosed; }
    // The open size: the current size while open, the size before
    // collapsing while collapsed.
    int HotSpotPosition() const { return mClosed ? mOpenSize : PanelSize(); }

    // Collapses the panel, remembering its open size.
    void CloseHotSpot();
    // Reopens the panel at its open size.
    void RestoreHotSpot();
    // Takes the size as shown now as the open size and forgets the collapsed state.
    void ResetHotSpot();

private:
    TPanelAlign mAlign;
    bool mClosed = false;
    int mOpenSize = 0;
};
