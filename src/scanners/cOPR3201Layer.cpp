/*
 * Searches for one USB id; connect returns FindUsbDevice's answer unchanged.
 */
#include "scanners/cOPR3201Layer.h"

bool TOPR3201Layer::connect()
{
    return FindUsbDevice(QStringLiteral("<<< HID CONNECT >>>"), QStringLiteral("vid_065a&pid_0001"),
                         QStringLiteral("HID found"));
}
