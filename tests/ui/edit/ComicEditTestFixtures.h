#pragma once
// The comic screen over a comic collection as the program has it: the
// comic texts, fresh settings, the root as the open collection, and a way
// to run the modal screen with an action that ends it.
#include "comic/ComicFixtures.h"
#include "services/FormatSettings.h"
#include "services/cComicPrefs.h"
#include "support/FormatSettingsScope.h"
#include "support/QStringPrinter.h"
#include "support/ModalDialogs.h"
#include "ui/edit/fComic.h"
#include "ui/edit/fComicDateEdit.h"
#include "ui/edit/fComicLookupModel.h"
#include "ui/edit/fComicPages.h"
#include "ui/edit/fComicRules.h"

#include <QApplication>
#include <functional>
#include <gtest/gtest.h>

namespace ik::test {

struct TComicFormResult {
    bool ok = false;
    TIDSet clearIDs;
    bool shown = false;
};

class ComicEditTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        LoadComicTexts();
        CreateGlobalPrefs();
        // Cancel asks nothing unless a test wants the question.
        Prefs->SetConfirmItemCancel(false);
        AppFormatSettings().decimalSeparator = QLatin1Char('.');
        root = std::make_unique<TComicFileRoot>();
        SetCurrentRoot(root.get());
        SetComicUrlOpener([this](const QUrl& url) {
            opened << url;
            return true;
        });
    }
    void TearDown() override
    {
        SetComicUrlOpener(nullptr);
        ReleaseSharedLookupModels();
        root.reset();
        SetCurrentRoot(nullptr);
        FreeGlobalPrefs();
    }

    // Opens the screen for the comic; the action runs on the shown screen
    // and must end it (the default presses OK).
    TComicFormResult Open(TComic* comic, TItemEntryMode mode, std::function<void(TfmComic&)> action = {})
    {
        TComicFormResult result;
        WhenModal<TfmComic>([&result, action](TfmComic* form) {
            result.shown = true;
            if (action)
                action(*form);
            else
                form->btOkClick();
            if (form->isVisible())
                form->btCancelClick();
        });
        result.ok = TfmDataItemBase::OpenForm(TfmDataItemBase::FormClass<TfmComic>(), nullptr, comic, mode, nullptr,
                                              result.clearIDs);
        EXPECT_TRUE(result.shown);
        return result;
    }

    // A comic of the collection with every value set.
    TComic* FullComic() { return AddFullComic(*root); }

    FormatSettingsScope formatScope;
    std::unique_ptr<TComicFileRoot> root;
    QList<QUrl> opened;
};

} // namespace ik::test
