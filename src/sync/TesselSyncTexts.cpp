/*
 * Looks up the texts of the list sync by key in one language table that is built on first use. The
 * first call to either public function creates the table, loads the English texts into it and
 * registers it with the localisation module's dispatcher; later calls go straight to the lookup.
 * Formatting is a lookup followed by filling the places, so both functions return the text in
 * whatever language the table then holds.
 */
#include "sync/TesselSyncTexts.h"

#include "services/MessageDialogs.h"
#include "services/cLangTable.h"
#include "services/dLocalisation.h"

namespace {
const TLangTable& Table()
{
    // Callers name a text by its key, so a renamed key needs the same change at its callers. The
    // texts mix two kinds of places: those with "%s" suit TesselSyncFormat, while those with "%d",
    // such as "%d out of %d", take numbers and need the other filling.
    static const TLangDesignText kTexts[] = {
        {"IDS_16", "Generating XML (%d of %d items completed)"},
        {"IDS_146", "Error occurred: %s"},
        {"strTesselSync", "Synchronizing with Tessel"},
        {"strFetching", "Fetching data from Tessel..."},
        {"strProcessingItems", "Processing items..."},
        {"strDeterminingChanges", "Determining changes..."},
        {"strGeneratingResponse", "Generating changes..."},
        {"strSendingResponse", "Sending changes..."},
        {"strDeletingItems", "Removing comics..."},
        {"strInserting", "Adding comics..."},
        {"strUpdateAfterInserting", "Completing added comics from the online database..."},
        {"strUpdating", "Updating comics..."},
        {"strCaptionCoverUpload", "Uploading covers to Tessel"},
        {"strUploading", "Uploading covers..."},
        {"strUploadCover", "Uploading cover"},
        {"strDownloadCovers", "Downloading covers..."},
        {"strCoverChange", "Checking cover of %s"},
        {"strDownloadCoverForItem", "Downloading cover for %s"},
        {"strAuthenticating", "Signing in..."},
        {"strAborting", "Aborting..."},
        {"strNoAnswer", "The online collection service did not answer."},
        {"strImageNotSupported", "The cover of %s (%s) is not a JPEG, GIF or PNG image."},
        {"strFileTooLarge", "The cover of %s (%s) is larger than 500,000 bytes."},
        {"strcoErrorCancelled", "The synchronisation was cancelled."},
        {"strcoErrorUnknown", "An unknown error occurred."},
        {"strcoErrorInvalidXML", "The reply of the online service could not be read."},
        {"strcoErrorGenerateXML", "The changes could not be written."},
        {"strcoErrorUploadCover", "A cover could not be uploaded."},
        {"strcoErrorDownloadCover", "A cover could not be downloaded."},
        // Change and cover reports.
        {"strDownloadFromTessel", "Download From Tessel"},
        {"strUploadToTessel", "Upload To Tessel"},
        {"strCaptionChangesFromTessel", "Changes to make in your collection"},
        {"strCaptionChangesToTessel", "Changes to make in your online collection"},
        {"strStatusHint", "Intended changes are shown. Press the button below to process them."},
        {"strDeletionsAndUpdates", "%d comics will be removed and %d comics updated in your collection. Continue?"},
        {"strDeletions", "%d comics will be removed from your collection. Continue?"},
        {"strUpdates", "%d comics will be updated in your collection. Continue?"},
        {"strRemove", "Remove"},
        {"strAdd", "Add"},
        {"strUpdate", "Update"},
        {"strNothingUpdate", "Nothing to synchronize"},
        {"strNothingUpload", "No covers to upload"},
        {"strNrItems", "%d out of %d"},
        {"strColAction", "Action"},
        {"strColSeries", "Series"},
        {"strColIssue", "Issue"},
        {"strColPublisher", "Publisher"},
        {"strColCover", "Cover File"},
        {"strColMatchFail", "Match Fail"},
        // The dialog.
        {"strSigningIn", "Signing in..."},
        {"strNotSignedIn", "Not signed in"},
        {"strSignedInAs", "Signed in as"},
        {"strURLCaption", "What is Tessel?"},
        {"strURLUserCaption", "View your online collection"},
        {"strNoChanges", "No changes were found: your collections are in step."},
        {"strChangesProcessed", "The changes were processed."},
        {"strDownloadsProcessed", "The covers were downloaded."},
        {"strUploadsProcessed", "The covers were uploaded."},
        {"strDownloadErrors", "Cover download errors"},
        {"strUploadErrors", "Cover upload errors"},
        {"strUploadCovers", "Tessel asks for covers of your comics. Upload them now?"},
    };
    static TLangTable table;
    // A static initialiser runs once, on the first pass through Table, so the texts are added and
    // the table is registered a single time however often a text is asked for. The English texts
    // go in first, so the table already holds them when the dispatcher learns of it.
    static const bool registered = [] {
        AddDesignTexts(table, kTexts);
        table.Register(QStringLiteral("TesselSync"), &dmLocalisation().siLangDisp);
        return true;
    }();
    (void)registered;
    return table;
}
} // namespace

QString TesselSyncText(const char* key)
{
    return Table().GetText(QString::fromLatin1(key));
}

QString TesselSyncFormat(const char* key, std::initializer_list<QString> arguments)
{
    // The arguments fill the places in the order given, so a text with two places needs two:
    // "strImageNotSupported" with A and b.bmp becomes "The cover of A (b.bmp) is not a JPEG, GIF
    // or PNG image."
    return FormatMessageTemplate(TesselSyncText(key), arguments);
}
