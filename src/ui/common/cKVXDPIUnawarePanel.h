#pragma once
// A container panel of some forms (the add screen, the pick-list value form).
// It scales for a new pixel density exactly as a plain panel does: Qt scales
// its contents by the device-pixel ratio, so nothing is overridden.
#include <QFrame>

class TKVXDPIUnawarePanel : public QFrame {
    Q_OBJECT
public:
    explicit TKVXDPIUnawarePanel(QWidget* parent = nullptr);
};
