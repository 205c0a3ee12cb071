// The comic's images: the paths the orphaned-images finder must keep, and
// which of the user's own covers are worth uploading.
#include "comic/cComic.h"

#include "comic/cComicSection.h"
#include "services/ImageUtils.h"

namespace {

// Covers at most this wide are not better than the service's own.
constexpr int kUploadCoverMinWidth = 420;

bool WorthUploading(const QString& coverFile)
{
    return IsImageWiderThan(coverFile, kUploadCoverMinWidth, -1);
}

} // namespace

void TComic::GetImagePaths(const std::vector<int>& fieldIDs, QStringList& list)
{
    TBookItem::GetImagePaths(fieldIDs, list);
    if (TComicSectionList* stories = ComicSectionList())
        for (TDataItem* story : *stories)
            if (story)
                story->GetImagePaths(fieldIDs, list);
}

void TComic::FlagUserFrontCover()
{
    SetShouldUploadUserFrontCover(WorthUploading(GetFrontImageFile()));
    if (ShouldUploadUserFrontCover())
        SetDirty(true);
}

void TComic::FlagUserBackCover()
{
    SetShouldUploadUserBackCover(WorthUploading(GetBackImageFile()));
    if (ShouldUploadUserBackCover())
        SetDirty(true);
}
