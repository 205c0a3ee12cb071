#pragma once
// Market value updates: up to 1000 linked comics per request by grade and
// raw or slabbed, with the value before and after kept for the report.
#include "online/cComicIssueUpdate.h"

#include <cstdint>
#include <functional>
#include <unordered_map>

class TValueUpdate : public TComicIssueUpdate {
public:
    using TComicIssueUpdate::TComicIssueUpdate;

    std::unique_ptr<TTesselObject> CreateNew(TLogCallback logCallback) const override;
    void AddToXmlNode(TXmlElement& element) const override;
    void LoadFromXMLNode(const TXmlElement& element) override;

    // Applies one reply element to the comic; true when the comic changed.
    bool UpdateItemFromValueNodeList(const TXmlElement& element);

    const QString& Grade() const { return mGrade; }
    void SetGrade(const QString& value) { mGrade = value; }
    bool Slabbed() const { return mSlabbed; }
    void SetSlabbed(bool value) { mSlabbed = value; }
    std::int64_t Value() const { return mValue; }
    std::int64_t ValueOld() const { return mValueOld; }
    std::int64_t ValueDiffrence() const { return mValueDifference; }
    const QString& ValueRibbon() const { return mValueRibbon; }
    // Whether the update makes a row of the value report.
    bool Reported() const;

private:
    QString mGrade;
    bool mSlabbed = false;
    std::int64_t mValue = 0;
    QString mValueRibbon;
    std::int64_t mValueOld = 0;
    std::int64_t mValueDifference = 0;
};

class TValueUpdateList : public TComicUpdateList {
public:
    static constexpr int kChunkSize = 1000;

    TValueUpdateList(TLogCallback logCallback, QObject* ownerForm);

    void CancelProcess() override;
    std::unique_ptr<TTesselUpdate> CreateNew() const override;
    TDataItem* UpdateCollection(bool linkOnly) override;

    int GetUpdatedValueCount() const;
    const QString& RunError() const { return mRunError; }

private:
    void BuildRequest(TKvxXmlStream& stream);
    TDataItem* ProcessReply(const TXmlDocument* document);

    std::vector<TValueUpdate*> mQueryList;
    // The updates by online id, in list order, for the replies.
    std::unordered_map<int, std::vector<TValueUpdate*>> mById;
    QString mRunError;
};

// Money as the saved report writes it: currency units, shortest form,
// the program's decimal separator; and back (0 for bad text).
QString MoneyToReportText(std::int64_t amount);
std::int64_t MoneyFromReportText(const QString& text);
