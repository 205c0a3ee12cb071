#pragma once
// A small book edit screen for tests of the edit-screen framework: the main
// section's title and the ISBN as two text boxes on the main page, a note
// box on the links page, and one user-defined field editor made anew for
// each item. The fixture gives each test fresh settings and a root of the
// test book product.
#include "model/cURLItem.h"
#include "services/MessageDialogs.h"
#include "services/cComicPrefs.h"
#include "storage/BookFixtures.h"
#include "support/ModalDialogs.h"
#include "ui/edit/fBookItemBase.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <deque>

namespace ik::test {

class TTestEditForm : public TfmBookItemBase {
public:
    explicit TTestEditForm(QWidget* owner) : TfmBookItemBase(owner)
    {
        auto* layout = new QVBoxLayout(tsMain);
        edTitle = new QLineEdit(tsMain);
        edTitle->setObjectName(QStringLiteral("edTitle"));
        edISBN = new QLineEdit(tsMain);
        edISBN->setObjectName(QStringLiteral("edISBN"));
        cbSeries = new QComboBox(tsMain);
        cbSeries->setObjectName(QStringLiteral("cbSeries"));
        cbSeries->setEditable(true);
        cbSeries->setProperty("Tag", BookFieldID::dfSeries);
        btLookupList = new QPushButton(tsMain);
        btLookupList->setObjectName(QStringLiteral("btLookupList"));
        layout->addWidget(edTitle);
        layout->addWidget(edISBN);
        layout->addWidget(cbSeries);
        layout->addWidget(btLookupList);
        edLinkNote = new QLineEdit(tsLinks);
        edLinkNote->setObjectName(QStringLiteral("edLinkNote"));
        tsLinks->layout()->addWidget(edLinkNote);
        new QVBoxLayout(pnUserDefined);
        FormCreate();
    }
    static std::unique_ptr<TfmDataItemBase> CreateInstance(QWidget* owner)
    {
        return std::make_unique<TTestEditForm>(owner);
    }

    QLineEdit* edTitle = nullptr;
    QLineEdit* edISBN = nullptr;
    QLineEdit* edLinkNote = nullptr;
    QComboBox* cbSeries = nullptr;
    QPushButton* btLookupList = nullptr;
    // The user-defined editor of the item shown (made anew per item).
    QLineEdit* edUser = nullptr;
    int shown = 0;
    // Answers of the cancel question; empty answers No.
    std::deque<bool> cancelAnswers;
    int cancelAsked = 0;

    using TfmBookItemBase::AddSectionRow;
    using TfmBookItemBase::mEditItemIndex;
    using TfmBookItemBase::ShowCurrentItem;
    using TfmDataItemBase::mActiveControl;

    void UpdateItem(TDataItem* item, bool shallow) override
    {
        if (auto* book = dynamic_cast<TBookItem*>(item)) {
            book->MainSection()->SetTitle(edTitle->text());
            book->SetISBN(edISBN->text());
        }
        TfmBookItemBase::UpdateItem(item, shallow);
    }

protected:
    QWidget* DefaultActiveControl() override { return edTitle; }
    QPushButton* GetPickListButton() override { return btLookupList; }
    void ShowItem(TDataItem* item) override
    {
        ++shown;
        TfmBookItemBase::ShowItem(item);
        auto* book = dynamic_cast<TBookItem*>(item);
        edTitle->setText(book ? book->MainSection()->Title() : QString());
        edISBN->setText(book ? book->ISBN() : QString());
        delete edUser;
        edUser = new QLineEdit(pnUserDefined);
        edUser->setObjectName(QStringLiteral("control_7"));
        edUser->move(3, 3);
        edUser->show();
        // The editor stands for a user-defined field: its page stays shown.
        pcMain->setTabVisible(pcMain->indexOf(tsUserDefined), true);
    }
    void UpdateSectionRow(int index) override { FillSectionNode(lvSections->topLevelItem(index)); }
    void FillSectionNode(QTreeWidgetItem* node) override
    {
        if (node && SectionAt(lvSections->indexOfTopLevelItem(node)))
            node->setText(0, SectionAt(lvSections->indexOfTopLevelItem(node))->Title());
    }
    bool ConfirmCancel() override
    {
        ++cancelAsked;
        if (cancelAnswers.empty())
            return false;
        const bool answer = cancelAnswers.front();
        cancelAnswers.pop_front();
        return answer;
    }
};

// A caller of the callback mode over a list of items: it hands out the items
// themselves and records every action it is asked.
struct TFakeEditCaller {
    std::vector<TDataItem*> items;
    int index = 0;
    std::vector<TGetAction> actions;
    // The flags the screen held when it called (before the caller set them).
    std::vector<std::pair<bool, bool>> flagsSeen;

    void operator()(TGetAction action, TDataItem*& item, bool& next, bool& previous)
    {
        actions.push_back(action);
        flagsSeen.emplace_back(next, previous);
        if (action == gaNext)
            ++index;
        else if (action == gaPrevious)
            --index;
        item = action == gaOK || action == gaCancel ? nullptr : items[std::size_t(index)];
        const int count = int(items.size());
        next = index < count - 1 && count > 1;
        previous = index > 0 && count > 1;
    }
};

class EditFormTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        CreateGlobalPrefs();
        Prefs->SetConfirmItemCancel(false);
        SetCurrentRoot(&root);
    }
    void TearDown() override
    {
        SetCurrentRoot(nullptr);
        FreeGlobalPrefs();
    }

    TTestBookItem* AddBook(const QString& title)
    {
        TTestBookItem* book = root.AddItem();
        book->MainSection()->SetTitle(title);
        book->Links().AddTypedURL(QStringLiteral("site"), QStringLiteral("https://example.org/") + title,
                                  kURLTypeURL);
        book->Links().AddTypedURL(QStringLiteral("scan"), QStringLiteral("/tmp/") + title + QStringLiteral(".jpg"),
                                  kURLTypeOther);
        book->AddStory(title + QStringLiteral(" one"));
        book->AddStory(title + QStringLiteral(" two"));
        return book;
    }

    TBookTexts texts;
    TTestBookRoot root;
};

} // namespace ik::test
