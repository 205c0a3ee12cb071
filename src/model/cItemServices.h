#pragma once
// What items need of the layers above the model: the thumbnail generator of
// the storage layer and the cover upload of the global data module. The
// layer that has them installs an implementation on the collection root;
// without one, items make no thumbnails and upload nothing.
#include "model/ThumbParams.h"

#include <QString>

class QObject;
class TDataItem;

class TItemImageServices {
public:
    virtual ~TItemImageServices() = default;
    // Writes the item's thumbnail from its source image; false when none was written.
    virtual bool CreateThumbnail(TDataItem* item, const QString& extension, TThumbMethod method) = 0;
    // Uploads the item's cover to the cloud service; the reason in errorText otherwise.
    virtual bool UploadCover(TDataItem* item, QObject* form, QString& errorText) = 0;
};
