// The option rows every product's dialog has, the settings they bind, and
// the relocation of pick-list images that a changed image folder asks for.
#include "ui/tools/fOptionsBase.h"

#include "model/cLookupItems.h"
#include "model/cLookupLists.h"
#include "model/cLookupRefLists.h"
#include "model/cMetaInfo.h"
#include "model/cRootItem.h"
#include "services/cVellorPrefs.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>

namespace {

// The position of each name is its TOptionType number, so this list must keep the order and length
// of the enum: "otComboBox" stands at index 4 and so becomes otComboBox. A kind added to the enum
// needs its name at the same place here, or the names after it turn into the wrong kinds.
const char* const kTypeNames[] = {"otUnknown",    "otCheckBox",    "otRadioButton", "otRadioGroup",
                                  "otComboBox",   "otFilePath",    "otFolderPath",  "otSpinInteger",
                                  "otButton",     "otEditBox",     "otLabel"};

// Columns: page, key, property, type, update method, main level, sub level,
// image, method, group, position, enabling control, text label, group label,
// value label.
const std::vector<TOptionRowTexts> kBaseRows = {
    {"10", "behaviour", "ConfirmItemRemoval", "otCheckBox", "", "strBehaviour", "", "-1", "", "confirmation", "5", "", "", "strGroupAskConfirmation", "strRemovingItems"},
    {"10", "behaviour", "ConfirmItemCancel", "otCheckBox", "", "strBehaviour", "", "-1", "", "confirmation", "10", "", "", "strGroupAskConfirmation", "strCanceling"},
    {"10", "behaviour", "AfterEditStayInFolderInt", "otRadioGroup", "", "strBehaviour", "", "-1", "", "afterEdit", "15", "", "", "strGroupAfterEdit", "strFollowEditedItem"},
    {"10", "behaviour", "AfterEditStayInFolderInt", "otRadioGroup", "", "strBehaviour", "", "-1", "", "afterEdit", "20", "", "", "strGroupAfterEdit", "strStayCurrentFolder"},
    {"10", "behaviour", "CoverDropActionInt", "otRadioGroup", "", "strBehaviour", "", "-1", "", "droppingImage", "25", "", "", "strGroupDroppingImage", "strDroppedImageCopy"},
    {"10", "behaviour", "CoverDropActionInt", "otRadioGroup", "", "strBehaviour", "", "-1", "", "droppingImage", "30", "", "", "strGroupDroppingImage", "strDroppedImageLink"},
    {"10", "behaviour", "CoverDropActionInt", "otRadioGroup", "", "strBehaviour", "", "-1", "", "droppingImage", "35", "", "", "strGroupDroppingImage", "strDroppedImagePrompt"},
    {"10", "behaviour", "ShowViewCollection", "otCheckBox", "", "strBehaviour", "", "-1", "", "", "40", "", "", "", "strShowViewCollection"},
    {"11", "behaviour", "ShowUDFFieldTypeWarning", "otCheckBox", "", "strBehaviour", "strUserDefinedFields", "-1", "", "", "10", "", "", "", "strShowUDFFieldTypeWarning"},
    {"11", "behaviour", "ShowUDFDeleteWarning", "otCheckBox", "", "strBehaviour", "strUserDefinedFields", "-1", "", "", "15", "", "", "", "strShowUDFDeleteWarning"},
    {"12", "behaviour", "ImageAutoSearch", "otCheckBox", "", "strBehaviour", "strSearchImages", "-1", "", "", "5", "", "", "", "strImageAutoSearch"},
    {"20", "customization", "UserFontName", "otComboBox", "", "strCustomization", "", "-1", "", "font", "5", "", "", "strGroupFont", ""},
    {"20", "customization", "ShowInCollectionIndicator", "otCheckBox", "", "strCustomization", "", "-1", "", "", "15", "", "", "", "strShowCollectionStatus"},
    {"20", "customization", "MainSelectionMode", "otCheckBox", "", "strCustomization", "", "-1", "", "", "25", "", "", "", "strShowMainSelection"},
    {"20", "customization", "ShowContextBar", "otCheckBox", "", "strCustomization", "", "-1", "", "", "30", "", "", "", "strShowContextBar"},
    {"20", "customization", "ShowCollectionTabs", "otCheckBox", "", "strCustomization", "", "-1", "", "", "35", "", "", "", "strShowCollectionTabs"},
    {"20", "customization", "ShowBarChartFolderPanel", "otCheckBox", "", "strCustomization", "", "-1", "", "", "40", "", "", "", "strShowBarChartFolderPanel"},
    {"25", "cloudsync", "AutoSync", "otCheckBox", "", "strCloudSync", "", "-1", "", "", "5", "", "", "", "strEnableAutoSync"},
    {"30", "sorting", "SortOnPersonDisplayName", "otCheckBox", "", "strSorting", "", "-1", "", "sorting", "5", "", "", "strWhenSorting", "strSortPersonDisplayName"},
    {"30", "sorting", "DoNotSortOnTitleSort", "otCheckBox", "", "strSorting", "", "-1", "", "sorting", "10", "", "", "strWhenSorting", "strDoNotSortOnTitleSort"},
    {"30", "sorting", "ShowPersonLookupSortNames", "otCheckBox", "", "strSorting", "", "-1", "", "displaygr", "15", "", "", "strWhenDisplaying", "strShowLookupItemSortNames"},
    {"40", "sorting", "AutoIncIndex", "otCheckBox", "", "strSorting", "strIndexField", "-1", "", "", "15", "", "", "", "strAutoIncIdx"},
    {"40", "sorting", "NextIndex", "otSpinInteger", "", "strSorting", "strIndexField", "-1", "", "", "20", "", "strNextIndex", "", ""},
    {"40", "sorting", "RegenerateIndex_button", "otButton", "", "strSorting", "strIndexField", "-1", "RegenerateIndex", "", "25", "", "", "", "strRegenerateIndex"},
    {"50", "checkForUpdate", "NrDaysBetweenupdateChecksIdx", "otRadioGroup", "", "strCheckForUpdate", "", "-1", "", "updateCheck", "5", "", "", "strGroupAutoCheckUpdate", "strAutoCheckAlways"},
    {"50", "checkForUpdate", "NrDaysBetweenupdateChecksIdx", "otRadioGroup", "", "strCheckForUpdate", "", "-1", "", "updateCheck", "10", "", "", "strGroupAutoCheckUpdate", "strAutoCheckWeekly"},
    {"50", "checkForUpdate", "NrDaysBetweenupdateChecksIdx", "otRadioGroup", "", "strCheckForUpdate", "", "-1", "", "updateCheck", "15", "", "", "strGroupAutoCheckUpdate", "strAutoCheckMonthly"},
    {"50", "checkForUpdate", "NrDaysBetweenupdateChecksIdx", "otRadioGroup", "", "strCheckForUpdate", "", "-1", "", "updateCheck", "20", "", "", "strGroupAutoCheckUpdate", "strAutoCheckNever"},
    {"50", "checkForUpdate", "CheckForUpdate_label", "otLabel", "", "strCheckForUpdate", "", "-1", "", "", "25", "", "", "", "strAutoCheckNote"},
    {"50", "checkForUpdate", "UpdateCheckProxy_button", "otButton", "", "strCheckForUpdate", "", "-1", "ProxySettings", "", "30", "", "", "", "strProxy"},
    {"60", "barcodeScanning", "WebCamTest_button", "otButton", "", "strBarcodeScanning", "", "1", "TestWebCam", "", "6", "", "", "", "strTestWebCam"},
    {"60", "barcodeScanning", "DetectWebCam", "otCheckBox", "", "strBarcodeScanning", "", "-1", "", "", "7", "", "", "", "strUseWebCamScanner"},
    {"60", "barcodeScanning", "AutoActivateScanner", "otCheckBox", "", "strBarcodeScanning", "", "-1", "", "", "10", "", "", "", "strActivateScanner"},
    {"70", "folders", "ImageBaseFolder", "otFolderPath", "", "strFolders", "", "-1", "", "imageFiles", "5", "", "", "strDefaultImageFilesFolder", "strDefaultImageFilesFolderTitle"},
    {"70", "folders", "ResolveImagePathsAtStart", "otCheckBox", "", "strFolders", "", "-1", "", "imageFiles", "10", "", "", "strDefaultImageFilesFolder", "strAutoCheckImagePaths"},
    {"70", "folders", "ThumbnailBaseFolder", "otFolderPath", "", "strFolders", "", "-1", "", "imageFiles", "15", "", "strDefaultThumbnailFilesFolder", "strDefaultImageFilesFolder", "strDefaultThumbnailFilesFolderTitle"},
    {"70", "folders", "LookupItemImagesFolder", "otFolderPath", "", "strFolders", "", "-1", "", "imageFiles", "20", "", "strListItemImagesFolder", "strDefaultImageFilesFolder", "strSelectListItemImagesFolderTitle"},
    {"70", "folders", "BackupFolder", "otFolderPath", "", "strFolders", "", "-1", "", "backupGroup", "30", "", "strBackupFolder", "strGroupAutoBackup", "strBackupFolderTitle"},
    {"70", "folders", "Backup_label", "otLabel", "", "strFolders", "", "-1", "", "backupGroup", "35", "", "", "strGroupAutoBackup", "strAutoBackupNote"},
    {"70", "folders", "UserTemplatesFolder", "otFolderPath", "", "strFolders", "", "-1", "", "templates", "40", "", "", "strUserTemplatesFolder", "strSelectUserTemplatesFolderTitle"},
    {"70", "folders", "UserFilesFolder", "otFolderPath", "", "strFolders", "", "-1", "", "userFiles", "45", "", "", "strUserFilesFolder", "strSelectUserFilesFolderTitle"},
    {"75", "backup", "AutoBackup", "otCheckBox", "", "strBackup", "", "-1", "", "", "5", "", "", "", "strAutoBackup"},
    {"75", "backup", "BackupNrDays", "otSpinInteger", "", "strBackup", "", "-1", "", "", "10", "", "strBackupNrDays", "", ""},
    {"75", "backup", "BackupWarning_label", "otLabel", "", "strBackup", "", "-1", "", "", "15", "", "", "", "strAutoBackupNote"},
    {"80", "imageScanning", "ImageScannerIndex", "otComboBox", "UpdateImageScannerCombo", "strImageScanning", "", "-1", "ImageScannerComboChanged", "", "5", "", "strImageScanner", "", ""},
    {"80", "imageScanning", "RefreshImageScanner_button", "otButton", "", "strImageScanning", "", "-1", "RefreshImageScanner", "", "25", "", "", "", "strRefresh"},
    {"80", "imageScanning", "AutoScaleDown", "otCheckBox", "", "strImageScanning", "", "-1", "", "scaleImages", "30", "", "", "strGroupScaleImages", "strScaleDownImages"},
    {"80", "imageScanning", "ScaleDownLimit", "otSpinInteger", "", "strImageScanning", "", "-1", "", "scaleImages", "35", "", "strPixels", "strGroupScaleImages", ""},
    {"80", "imageScanning", "ImageEditor", "otFilePath", "", "strImageScanning", "", "-1", "", "", "40", "", "strImageEditingProgram", "", "strSelectImageEditorTitle"},
    {"90", "loanMgmt", "DefaultLoanPeriod", "otSpinInteger", "", "strLoanManagement", "", "-1", "", "", "40", "", "strDefaultLoanPeriod", "", ""},
    {"90", "loanMgmt", "ShowOverdueLoans", "otCheckBox", "", "strLoanManagement", "", "-1", "", "", "45", "", "", "", "strNotifyLoans"},
    {"100", "advanced", "MultithreadedThumbnailViewer", "otCheckBox", "", "strAdvanced", "", "-1", "", "", "10", "", "", "", "strMultiThreaded"},
    {"100", "advanced", "CheckConnection_button", "otButton", "", "strAdvanced", "", "-1", "CheckConnection", "", "15", "", "", "", "strCheckConnection"},
};

// Takes a bool so that the variant holds a bool whatever convertible type the getter hands over,
// and gives both arms of the conditional in IK_BIND_BOOL the same type.
QVariant FromBool(bool value) { return QVariant(value); }

// The file name of a stored path, also one written with backslashes.
QString FileNameOf(const QString& path)
{
    // lastIndexOf gives -1 for a separator that does not occur, so the larger result is the last
    // separator of either kind. "C:\Img\a.jpg" gives 6 and the name starts at 7; "a.jpg" gives -1
    // and the whole text from 0 is kept. A path that ends in a separator yields an empty name.
    const qsizetype slash = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    return path.mid(slash + 1);
}

} // namespace

// Compares with regard to case, unlike the property names, so a row must spell its kind exactly as
// in kTypeNames.
TOptionType OptionTypeFromName(const QString& name)
{
    // Starts at 1 because otUnknown needs no match of its own: that name falls through to the same
    // result as an unknown one.
    for (int i = 1; i < static_cast<int>(std::size(kTypeNames)); ++i)
        if (name == QLatin1String(kTypeNames[i]))
            return static_cast<TOptionType>(i);
    return otUnknown;
}

// Turns the literals of a table into rows that can be kept and changed. Columns go by position
// alone, so a text left out in the middle of a row shifts the later ones, while texts left out at
// the end are null pointers, which fromUtf8 turns into null strings that count as empty.
std::vector<TOptionArray> MakeOptionRows(const std::vector<TOptionRowTexts>& rows)
{
    std::vector<TOptionArray> result;
    result.reserve(rows.size());
    for (const TOptionRowTexts& texts : rows) {
        TOptionArray row;
        for (int i = 0; i < kOptionColumns; ++i)
            row[static_cast<size_t>(i)] = QString::fromUtf8(texts[static_cast<size_t>(i)]);
        result.push_back(std::move(row));
    }
    return result;
}

// Hands out a new copy on every call, so a caller may append, drop or alter rows without touching
// the table. kBaseRows is filled during static initialisation, so this must not be called from the
// initialiser of a global in another file.
std::vector<TOptionArray> BaseOptionRows()
{
    // Rows that share a property form one radio group, where AddItem numbers the choices from 0 as
    // they arrive and the chosen number is the value. The four rows of
    // NrDaysBetweenupdateChecksIdx, added in table order, make always 0, weekly 1, monthly 2 and
    // never 3, so reordering them would change what a stored number means.
    return MakeOptionRows(kBaseRows);
}

// --- TOptionBindings ---

void TOptionBindings::Add(const QString& name, TGetter getter, TSetter setter)
{
    // Appends without looking for an entry of that name. As Find stops at the first match, an
    // earlier binding stays in force and a later one of the same name is never reached. Either
    // function may be empty; Get and Set test for that.
    mBindings.push_back({name, std::move(getter), std::move(setter)});
}

// Searches from the front and ignores case, which is what lets the row
// "MultithreadedThumbnailViewer" reach the binding MultiThreadedThumbnailViewer. The pointer leads
// into mBindings and is good only until the next Add, which may move the vector's storage.
const TOptionBindings::TBinding* TOptionBindings::Find(const QString& name) const
{
    for (const TBinding& binding : mBindings)
        if (binding.name.compare(name, Qt::CaseInsensitive) == 0)
            return &binding;
    return nullptr;
}

// Tells that the name is known, not that a value can be had: a binding with an empty getter counts
// too, and so does one whose settings object does not exist yet.
bool TOptionBindings::Has(const QString& name) const
{
    return Find(name) != nullptr;
}

QVariant TOptionBindings::Get(const QString& name) const
{
    const TBinding* binding = Find(name);
    // The whole && test is the condition of the conditional operator. The result is an invalid
    // QVariant in three cases that a caller can't tell apart: no such name, no getter, or a getter
    // that found Prefs null.
    return binding && binding->getter ? binding->getter() : QVariant();
}

void TOptionBindings::Set(const QString& name, const QVariant& value) const
{
    // Passes the value on as it comes; the setter converts it to the property's type. Names such
    // as "Backup_label" have no entry and end here without effect, so a caller need not sort out
    // labels and buttons first.
    if (const TBinding* binding = Find(name); binding && binding->setter)
        binding->setter(value);
}

// Each property once; the macros keep getter and setter of a name together.
#define IK_BIND_BOOL(Name)                                                                                    \
    bindings.Add(QStringLiteral(#Name), [] { return Prefs ? FromBool(Prefs->Name()) : QVariant(); },          \
                 [](const QVariant& v) { if (Prefs) Prefs->Set##Name(v.toBool()); });
// The name for the lookup and the name of the setter are both made from the one argument, so a
// property without such a pair in the settings class does not compile. The lambdas capture nothing
// and read Prefs at each call, so bindings made before the settings object exists start to work
// once it does. toInt gives 0 for a text that is no number.
#define IK_BIND_INT(Name)                                                                                     \
    bindings.Add(QStringLiteral(#Name), [] { return Prefs ? QVariant(Prefs->Name()) : QVariant(); },          \
                 [](const QVariant& v) { if (Prefs) Prefs->Set##Name(v.toInt()); });
// Same pattern for texts. An invalid variant becomes an empty string here, so writing back the
// empty result of a failed Get clears the setting.
#define IK_BIND_TEXT(Name)                                                                                    \
    bindings.Add(QStringLiteral(#Name), [] { return Prefs ? QVariant(Prefs->Name()) : QVariant(); },          \
                 [](const QVariant& v) { if (Prefs) Prefs->Set##Name(v.toString()); });

// Fills the table that Get and Set work from, so it has to run before they are used. It also binds
// names that no base row mentions, such as ImageScannerSource and CapitalizationMethod, for code
// or further rows that ask for them by name. Running it twice on one table adds second entries
// that are never reached.
void AddBaseOptionBindings(TOptionBindings& bindings)
{
    // The macro has to fit the type of the setting, since it picks the conversion in the setter. A
    // row whose name differs from these by more than case raises no error: reading it gives an
    // empty value and writing it does nothing.
    IK_BIND_BOOL(ConfirmItemRemoval)
    IK_BIND_BOOL(ConfirmItemCancel)
    IK_BIND_INT(AfterEditStayInFolderInt)
    IK_BIND_INT(CoverDropActionInt)
    IK_BIND_BOOL(ShowViewCollection)
    IK_BIND_BOOL(ShowUDFFieldTypeWarning)
    IK_BIND_BOOL(ShowUDFDeleteWarning)
    IK_BIND_BOOL(ShowUDFListTypeWarning)
    IK_BIND_BOOL(ImageAutoSearch)
    IK_BIND_TEXT(UserFontName)
    IK_BIND_BOOL(ShowInCollectionIndicator)
    IK_BIND_BOOL(MainSelectionMode)
    IK_BIND_BOOL(ShowContextBar)
    IK_BIND_BOOL(ShowCollectionTabs)
    IK_BIND_BOOL(ShowBarChartFolderPanel)
    IK_BIND_BOOL(AutoSync)
    IK_BIND_BOOL(SortOnPersonDisplayName)
    IK_BIND_BOOL(DoNotSortOnTitleSort)
    IK_BIND_BOOL(ShowPersonLookupSortNames)
    IK_BIND_BOOL(ShowSeriesSortNamesInTree)
    IK_BIND_BOOL(AutoIncIndex)
    IK_BIND_INT(NextIndex)
    IK_BIND_INT(NrDaysBetweenupdateChecksIdx)
    IK_BIND_BOOL(DetectWebCam)
    IK_BIND_BOOL(AutoActivateScanner)
    IK_BIND_BOOL(BarcodeSound)
    IK_BIND_TEXT(ImageBaseFolder)
    IK_BIND_BOOL(ResolveImagePathsAtStart)
    IK_BIND_TEXT(ThumbnailBaseFolder)
    IK_BIND_TEXT(LookupItemImagesFolder)
    IK_BIND_TEXT(BackupFolder)
    IK_BIND_TEXT(UserTemplatesFolder)
    IK_BIND_TEXT(UserFilesFolder)
    IK_BIND_BOOL(AutoBackup)
    IK_BIND_INT(BackupNrDays)
    IK_BIND_INT(ImageScannerIndex)
    IK_BIND_TEXT(ImageScannerSource)
    IK_BIND_BOOL(AutoScaleDown)
    IK_BIND_INT(ScaleDownLimit)
    IK_BIND_TEXT(ImageEditor)
    IK_BIND_INT(DefaultLoanPeriod)
    IK_BIND_BOOL(ShowOverdueLoans)
    IK_BIND_BOOL(MultiThreadedThumbnailViewer)
    IK_BIND_BOOL(AutoCloseQueryScreen)
    IK_BIND_BOOL(EditAfterAdd)
    IK_BIND_INT(CapitalizationMethod)
    IK_BIND_BOOL(ApplyCapitalizationToInfoSources)
    IK_BIND_BOOL(AutoApplyCapOnExit)
}

// Rewrites stored paths only; no file is copied or moved. newFolder is put directly before the
// file name and so must end in a separator. oldFolder serves only for the comparison below, so an
// image stored in some third folder is redirected too when the new folder has a file of that name.
void RelocateLookupItemImages(const QString& oldFolder, const QString& newFolder)
{
    // An exact text comparison: "D:/Img" and "D:/Img/" count as different. Equal folders end here,
    // which saves a disk check for each item with an image.
    if (oldFolder == newFolder)
        return;
    // The folder setting can change while no collection is at hand; then there is nothing to
    // relocate.
    TRootItem* root = CurrentRoot();
    if (!root || !root->MetaInfo())
        return;
    TLookupListInfoList& infos = root->MetaInfo()->LookupListInfoList();
    for (int i = 0; i < infos.Count(); ++i) {
        TLookupList* list = infos.getItem(i)->List();
        if (!list)
            continue;
        for (int j = 0; j < list->Count(); ++j) {
            // The cast is not checked at run time and relies on these lists holding TLookupItem
            // objects. A null entry stays null through static_cast, so the test after it still
            // works.
            auto* item = static_cast<TLookupItem*>(list->getItem(j));
            if (!item)
                continue;
            // An empty path has to stay empty: with no file name, moved would be the bare folder,
            // which may well exist, and the item would then get a folder as its image.
            if (!item->ImagePath().isEmpty()) {
                // With newFolder "D:/New/", the path "C:\Old\a.png" becomes "D:/New/a.png". When
                // that file is absent the item keeps its old path, so an image that was not taken
                // along does not lose its link.
                const QString moved = newFolder + FileNameOf(item->ImagePath());
                if (QFileInfo::exists(moved))
                    item->SetImagePath(moved);
            }
            // No disk check here, so the path changes even when the new folder lacks the file. The
            // test for an empty path keeps an item without a template image from getting the bare
            // folder.
            if (!item->TemplateImagePath().isEmpty())
                item->SetTemplateImagePath(newFolder + FileNameOf(item->TemplateImagePath()));
        }
    }
}
