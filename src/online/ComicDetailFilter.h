#pragma once
// Prunes a comic detail reply by the download and update rules, so that
// reading it cannot change the fields the rules keep.
class TXmlDocument;
class TDataItem;

void FilterComicDetail(TXmlDocument& document, TDataItem* item, bool updating);
