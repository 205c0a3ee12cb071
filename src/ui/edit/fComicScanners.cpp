/*
 * Holds the installed scanners as plain pointers that start out null; nothing here deletes them,
 * so ownership stays with the installer.
 */
#include "ui/edit/fComicScanners.h"

namespace {

TScannerFacade* gScanner = nullptr;
TPhoneScanner* gPhoneScanner = nullptr;

} // namespace

TScannerFacade* GlobalScannerFacade()
{
    return gScanner;
}

void SetGlobalScannerFacade(TScannerFacade* scanner)
{
    gScanner = scanner;
}

TPhoneScanner* GlobalPhoneScanner()
{
    return gPhoneScanner;
}

void SetGlobalPhoneScanner(TPhoneScanner* scanner)
{
    gPhoneScanner = scanner;
}
