#pragma once
// The OPR3201: a USB scanner that types plain barcodes as a keyboard; the
// program only detects it.
#include "scanners/cScannerBaseLayer.h"

class TOPR3201Layer : public TScannerBaseLayer {
public:
    void Init() {}
    virtual bool connect();
};
