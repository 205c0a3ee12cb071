/*
 * Passes the parent to the frame and adds nothing else.
 */
#include "ui/common/cKVXDPIUnawarePanel.h"

TKVXDPIUnawarePanel::TKVXDPIUnawarePanel(QWidget* parent)
    : QFrame(parent)
{
}
