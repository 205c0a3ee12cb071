#pragma once
// What the program puts around its main window for the whole run, and the
// main window made as at start. The program's start-up frame and the tests
// that drive the real window both go through here, so the window a test
// meets has the program's menus, dialogs and services.

#include <memory>

class TfmMain;

// Installs, while it lives, the dialogs of the settings and messages, the
// backup list, the online client (its addresses, the account of the last
// run, its windows and submissions), the cover-image search window and the
// filter and field-set managers. The settings must exist before it is made;
// the main window must be gone before it is destroyed.
class TProgramServices {
public:
    TProgramServices();
    ~TProgramServices();
    TProgramServices(const TProgramServices&) = delete;
    TProgramServices& operator=(const TProgramServices&) = delete;

private:
    struct TManagers;
    std::unique_ptr<TManagers> mManagers;
};

// The main window as the program makes it: its collection opened, the
// account store handed to the global module, freed when it is closed.
TfmMain* CreateMainWindow();
