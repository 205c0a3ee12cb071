#pragma once
// The global module as the main window creates it, over a collection root
// that answers like the comic root: the item tag "comic", localised template
// texts and a custom-label list.
#include "global/dGlobal.h"
#include "model/ModelFixtures.h"
#include "model/cKVXCustomLabel.h"
#include "platform/xml/XmlDocument.h"
#include "services/cComicPrefs.h"
#include "storage/dBookBase.h"

#include <gtest/gtest.h>

namespace ik::test {

class TComicLikeRoot : public TTestRoot {
public:
    TComicLikeRoot() { SetCurrentRoot(this); }
    ~TComicLikeRoot() override = default;

    QString getXMLItemTag() override { return QStringLiteral("comic"); }
    void AddTemplateTextsToXMLNode(TXmlElement& element) override
    {
        const std::pair<const char*, const char*> texts[] = {
            {"ttComicDetails", "Comic Details"}, {"ttCredits", "Credits"},
            {"ttCharacters", "Characters"}, {"ttStories", "Stories"}};
        for (const auto& [id, text] : texts) {
            TXmlElement field = element.AppendChild(QStringLiteral("field"));
            field.SetAttribute(QStringLiteral("id"), QString::fromLatin1(id));
            field.AppendText(QString::fromLatin1(text));
        }
    }
    TKVXCustomLabelList* GetCustomLabelList() override { return &mCustomLabels; }

    // The number of "field" elements the root writes as its field list.
    int MetaDataFieldCount()
    {
        TXmlDocument document;
        TXmlElement element = document.CreateDocumentElement(QStringLiteral("m"));
        AddMetaDataToXMLNode(element);
        return int(element.ChildElements(QStringLiteral("field")).size());
    }

    TKVXCustomLabelList mCustomLabels;
};

class GlobalModuleWithRoot : public ::testing::Test {
protected:
    void SetUp() override
    {
        CreateGlobalPrefs();
        book = std::make_unique<TdmBookBase>();
        module = std::make_unique<TdmGlobal>(nullptr);
        root = std::make_unique<TComicLikeRoot>();
    }
    void TearDown() override
    {
        module.reset();
        root.reset();
        book.reset();
        FreeGlobalPrefs();
    }

    std::unique_ptr<TdmBookBase> book;
    std::unique_ptr<TdmGlobal> module;
    std::unique_ptr<TComicLikeRoot> root;
};

} // namespace ik::test
