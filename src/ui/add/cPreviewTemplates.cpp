/*
 * Holds one preview template with its two style sheets and remembers which one is in use. Init
 * sets up names without opening the files and reads the stored choice; SwitchPreviewTemplate
 * changes it and writes it back.
 */
#include "ui/add/cPreviewTemplates.h"

#include "services/FileUtils.h"
#include "platform/registry/Registry.h"
#include "services/cVellorPrefs.h"
#include "ui/common/cAppSkins.h"


TPreviewTemplateList& TPreviewTemplateList::Instance()
{
    static TPreviewTemplateList list;
    if (!list.mTemplate)
        list.Init(GetExeFolder() + QStringLiteral("Templates/"));
    return list;
}

void TPreviewTemplateList::Init(const QString& folder)
{
    // Calling Init again frees the old template and looks, so pointers handed out earlier become
    // invalid.
    mTemplate = std::make_unique<TTemplate>();
    mTemplate->mAppname = QStringLiteral("Comic");
    mTemplate->mFolderName = folder;
    mTemplate->mDescription = QStringLiteral("Preview");
    mTemplate->mXSLFilename = QStringLiteral("preview_item.xsl");
    mLooks.clear();
    // The position is what the settings store: 0 is light, 1 is dark. Reordering would change the
    // meaning of saved choices.
    for (const auto& [file, description] : {std::pair{QStringLiteral("preview_item_light.css"), QStringLiteral("Light")},
                                            std::pair{QStringLiteral("preview_item_dark.css"), QStringLiteral("Dark")}}) {
        auto look = std::make_unique<TStyleSheetItem>();
        look->mFilename = file;
        look->mDescription = description;
        mLooks.push_back(std::move(look));
    }
    // The dark look with the dark skin unless the user chose one.
    const int fallback = TAppSkins::GetSkinType() == 0 ? 1 : 0;
    mCurrentCSS = Prefs ? Prefs->Ini().ReadInteger(QStringLiteral("XSL"), QStringLiteral("PreviewCSS"), fallback) : fallback;
    // A stored 5 with two looks falls back to the skin's default.
    if (mCurrentCSS < 0 || mCurrentCSS >= int(mLooks.size()))
        mCurrentCSS = fallback;
}

const TStyleSheetItem* TPreviewTemplateList::PreviewCSS() const
{
    // Null before Init, when there are no looks.
    return mCurrentCSS >= 0 && mCurrentCSS < int(mLooks.size()) ? mLooks[size_t(mCurrentCSS)].get() : nullptr;
}

void TPreviewTemplateList::SwitchPreviewTemplate(int templateIndex, int cssIndex)
{
    if (templateIndex != 0 || cssIndex < 0 || cssIndex >= int(mLooks.size()))
        return;
    mCurrentCSS = cssIndex;
    if (Prefs)
        Prefs->Ini().WriteInteger(QStringLiteral("XSL"), QStringLiteral("PreviewCSS"), cssIndex);
}
