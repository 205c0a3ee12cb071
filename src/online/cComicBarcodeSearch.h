#pragma once
// The search by the barcode printed on a comic. One barcode may belong to
// issues of several series: the search then keeps one result holding the
// issues of all of them. For a barcode the database does not know, the
// typed fields and an uploaded cover make the comic.
#include "online/cComicSearch.h"

class TComicBarcodeSearch : public TComicSeriesSearch {
public:
    explicit TComicBarcodeSearch(TLogCallback logCallback);

    std::unique_ptr<TTesselObject> CreateNew(TLogCallback logCallback) const override;
    std::unique_ptr<TTesselObject> Copy(bool copyIDs) const override;
    void AddToXmlNode(TXmlElement& element) const override;
    void LoadFromXMLNode(const TXmlElement& element) override;
    int GetImageIndex() const override { return 19; }
    bool IsEquivalent(const TTesselSearch& other) const override;
    void BeforeSearch() const override;
    void BeforeRetrieve(TTesselMatch* match) override;
    void ParseExactMatch() override;
    bool WriteQueryBody(TKvxXmlStream& stream, QString& errorText) override;
    QString GetDisplayString() const override { return mSeriesTitle; }
    QString GetSearchBarcode() const override { return mBarcode; }
    void SetSearchBarcode(const QString& barcode) override { mBarcode = barcode; }
    std::unique_ptr<TTesselMatch> CreateMatch(TLogCallback logCallback) const override;
    void SetFromSearch(TDataItem* item) override;
    void SetFromMatch(TTesselMatch* match) override;
    TDataItem* AddAsNewItem() override;
    void UpdateFromSearch(TDataItem* item) override;
    void SetBarcodeCriteria(const QString& barcode) override;
    void Reset() override;
    int getFilteredMatchCount(TShowItems show) const override;
    bool WriteDetailCriteria(TKvxXmlStream& stream) override;

    int mQZComicID = -1;
    QString mBarcode;
    // Typed for a barcode the database does not know.
    QString mIssueNr;
    QString mIssueExt;
    QString mVariantDescription;
    int mPublicationMonth = 0;
    int mPublicationYear = 0;
    QString mCoverURL;
    bool mIsMultiSeriesResult = false;
};

class TComicBarcodeSearchList : public TComicSearchList {
public:
    using TComicSearchList::TComicSearchList;
    std::unique_ptr<TTesselSearchList> CreateNewList() const override;
    std::unique_ptr<TTesselSearch> CreateNew() const override;
};

// What the "Unrecognized Barcode" dialog reports of a barcode the database
// does not know.
class TKvxXmlStream;

struct TMissingBarcodeReport {
    QString seriesID; // empty when the series is not known online
    QString seriesTitle;
    QString issueNr;
    QString issueExt;
    QString variantDescription;
    QString coverYear;
    QString coverMonth;
};

// Reports the search's barcode as missing. Nothing is sent without a
// series title, an issue number or a barcode (true). A reply of code 201
// gives the online series and comic ids to the search. False with the
// error text when the report failed; the add goes on either way.
bool ReportMissingBarcode(TComicBarcodeSearch& search, const TMissingBarcodeReport& report, QString& errorText);
// The report in two halves, for a caller that sends it on a worker: the
// request (false: nothing to report), then the reply taken into the search.
bool MissingBarcodeRequest(const TComicBarcodeSearch& search, const TMissingBarcodeReport& report,
                           TKvxXmlStream& stream);
bool TakeMissingBarcodeReply(TComicBarcodeSearch& search, bool sent, const QString& reply, QString& errorText);
