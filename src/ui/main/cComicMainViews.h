#pragma once
// The comic collection's views: the series letter is the dynamic folder
// level whose letter narrows the series folders below it.
#include "ui/main/cBookMainViews.h"

class TComicMainViews : public TBookMainViews {
    Q_OBJECT
public:
    using TBookMainViews::TBookMainViews;
    int SeriesLetterFieldID() const override;

    // ===== Views' events: series shown complete, comic cards =====
    bool IsCompleteSeriesFolder(TDataObject* folder) const override;
    std::unique_ptr<TcxCardViewDataSource> CreateCardDataSource() override;
};
