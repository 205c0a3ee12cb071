#pragma once
// What an item hands to the cover-image search and to the notification
// requests of the online database: keywords with a type and a default tick,
// and plain name and value pairs.
#include <QString>
#include <vector>

struct TKeyword {
    QString KeywordType;
    QString KeywordValue;
    bool DefaultChecked = true;
};

struct TImageParam {
    QString ParamName;
    QString ParamValue;
};

using TKeywordList = std::vector<TKeyword>;
using TImageParamList = std::vector<TImageParam>;
