// Until the comic searches supply the pruning, a reply is read unpruned.
#include "online/ComicDetailFilter.h"

void FilterComicDetail(TXmlDocument&, TDataItem*, bool) {}
