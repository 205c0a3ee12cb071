// The edit cycle of the comic window over a large collection, offscreen: a
// Next step in the edit screen (the shown comic's copy committed in its
// place, the next comic selected and shown) and Edit Multiple Items applying
// a template to every comic (the apply alone, and the whole command with its
// save and rebuild).
//
// Usage: bench_itemedit                 generated collections of 10,000 and 100,000 comics
//        IK_BENCH_COMICS=N             one collection of N comics instead
//        IK_BENCH_STEPS=N              Next steps timed per collection (50)
// (The window takes a program argument for the collection to open, so the
// figures come from the environment.)
#include "BenchTiming.h"
#include "ComicGenerator.h"
#include "comic/cComicRoot.h"
#include "filters/cFieldListManager.h"
#include "filters/cFilterManager.h"
#include "services/ErrorDialog.h"
#include "services/cComicPrefs.h"
#include "storage/cBookItem.h"
#include "storage/cSection.h"
#include "ui/edit/fBookItemBase.h"
#include "ui/main/cMainViews.h"
#include "ui/main/fMain.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

namespace {

double LoadAverage(int which)
{
    double loads[3] = {0, 0, 0};
    return ::getloadavg(loads, 3) == 3 ? loads[which] : -1;
}

// A comic screen reduced to the title and the ISBN, with the framework's
// story and link tabs.
class TBenchEditForm : public TfmBookItemBase {
public:
    explicit TBenchEditForm(QWidget* owner) : TfmBookItemBase(owner)
    {
        auto* layout = new QVBoxLayout(tsMain);
        edTitle = new QLineEdit(tsMain);
        edTitle->setObjectName(QStringLiteral("edTitle"));
        edISBN = new QLineEdit(tsMain);
        edISBN->setObjectName(QStringLiteral("edISBN"));
        layout->addWidget(edTitle);
        layout->addWidget(edISBN);
        FormCreate();
    }
    static std::unique_ptr<TfmDataItemBase> CreateInstance(QWidget* owner)
    {
        return std::make_unique<TBenchEditForm>(owner);
    }
    void UpdateItem(TDataItem* item, bool shallow) override
    {
        if (auto* book = dynamic_cast<TBookItem*>(item)) {
            if (!IsBatchEdit())
                book->MainSection()->SetTitle(edTitle->text());
            book->SetISBN(edISBN->text());
        }
        TfmBookItemBase::UpdateItem(item, shallow);
    }

    QLineEdit* edTitle = nullptr;
    QLineEdit* edISBN = nullptr;

protected:
    QWidget* DefaultActiveControl() override { return edTitle; }
    void ShowItem(TDataItem* item) override
    {
        TfmBookItemBase::ShowItem(item);
        auto* book = dynamic_cast<TBookItem*>(item);
        edTitle->setText(book ? book->MainSection()->Title() : QString());
        edISBN->setText(book ? book->ISBN() : QString());
    }
    void UpdateSectionRow(int index) override { FillSectionNode(lvSections->topLevelItem(index)); }
    void FillSectionNode(QTreeWidgetItem* node) override
    {
        if (TSection* section = node ? SectionAt(lvSections->indexOfTopLevelItem(node)) : nullptr)
            node->setText(0, section->Title());
    }
};

class TBenchMainWindow : public TfmMain {
public:
    double applyMs = 0;

protected:
    TDataItemFormClass GetItemFormClass() override { return TfmDataItemBase::FormClass<TBenchEditForm>(); }
    void ApplyBatchTemplate(const TDataRefList& items, TDataItem* templateItem, const TIDSet& clearIDs,
                            TDataCheckFieldList* checkFields) override
    {
        QElapsedTimer timer;
        timer.start();
        if (qEnvironmentVariableIsSet("IK_BENCH_PHASES")) {
            // Where the apply's time goes, one step of it at a time.
            double update = 0, check = 0, modify = 0;
            QElapsedTimer phase;
            for (TDataItem* item : items) {
                phase.start();
                item->Update(templateItem, clearIDs);
                update += Ms(phase);
                phase.start();
                item->UpdateCheckFields(templateItem, checkFields);
                check += Ms(phase);
                phase.start();
                item->Modify();
                modify += Ms(phase);
            }
            std::printf("  apply steps: update %.0f ms, check fields %.0f ms, modify %.0f ms\n", update, check,
                        modify);
        } else {
            TfmMain::ApplyBatchTemplate(items, templateItem, clearIDs, checkFields);
        }
        applyMs = Ms(timer);
    }
};

// Runs the action on the edit screen once it is the modal window.
void OnScreen(std::function<void(TBenchEditForm*)> action)
{
    QTimer::singleShot(10, [action] {
        if (auto* form = dynamic_cast<TBenchEditForm*>(QApplication::activeModalWidget()))
            action(form);
        else
            OnScreen(action);
    });
}

void Measure(int count, int steps)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("bench.ikv"));
    {
        std::unique_ptr<TComicRoot> generated = GenerateComicCollection(count, 1);
        QString error;
        if (!WriteCollectionFile(*generated, file, error)) {
            std::fprintf(stderr, "cannot write the collection: %s\n", qPrintable(error));
            std::exit(1);
        }
    }
    CreateGlobalPrefs();
    Prefs->SetCurrentDatabaseFilename(file);
    Prefs->SetConfirmItemCancel(false);
    TFilterManager filters;
    TFieldListManager fieldLists;
    SetFilterManager(&filters);
    SetFieldListManager(&fieldLists);
    {
        TBenchMainWindow form;
        form.show();
        QElapsedTimer timer;
        timer.start();
        while (form.LayoutInitializeCount() == 0 && timer.elapsed() < 60000)
            QApplication::processEvents();
        TMainViews* views = form.Views();
        std::printf("%d comics: %d in the list (load average %.2f)\n", form.Root()->ItemList()->Count(),
                    views->mCurrentList->Count(), LoadAverage(0));
        std::fflush(stdout);
        if (views->mCurrentList->Count() == 0)
            return;

        // Next: each step changes the title, so every step commits.
        std::vector<double> next;
        OnScreen([&next, steps](TBenchEditForm* f) {
            for (int i = 0; i < steps && f->btNext->isEnabled(); ++i) {
                f->edTitle->setText(f->edTitle->text() + QStringLiteral(" *"));
                QElapsedTimer step;
                step.start();
                f->btNext->click();
                QApplication::processEvents();
                next.push_back(Ms(step));
            }
            f->btCancel->click();
        });
        timer.restart();
        form.EditItem(views->mCurrentList->getItem(0));
        const double cycle = Ms(timer);
        std::sort(next.begin(), next.end());
        if (!next.empty())
            std::printf("  Next step: median %.1f ms, slowest %.1f ms over %zu steps (whole cycle with its save "
                        "and rebuild %.0f ms)\n",
                        next[next.size() / 2], next.back(), next.size(), cycle);

        // Edit Multiple Items over every comic of the list.
        TDataRefList all(nullptr, nullptr);
        all.AddList(views->mCurrentList.get());
        OnScreen([](TBenchEditForm* f) {
            f->edISBN->setText(QStringLiteral("978-0-00-000000-0"));
            f->btOK->click();
        });
        timer.restart();
        form.BatchEditItems(all);
        const double whole = Ms(timer);
        std::printf("  Edit Multiple Items on %d comics: apply %.0f ms, whole command %.0f ms (load average "
                    "%.2f)\n",
                    all.Count(), form.applyMs, whole, LoadAverage(0));
        form.SetUnattendedClose(true);
        form.close();
    }
    SetFieldListManager(nullptr);
    SetFilterManager(nullptr);
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    SetErrorDialogHandler([](const QString& message) { std::fprintf(stderr, "error: %s\n", qPrintable(message)); });
    std::vector<int> counts = {10000, 100000};
    if (const int comics = qEnvironmentVariableIntValue("IK_BENCH_COMICS"); comics > 0)
        counts = {comics};
    const int steps = qEnvironmentVariableIsSet("IK_BENCH_STEPS") ? qEnvironmentVariableIntValue("IK_BENCH_STEPS") : 50;
    TGeneratorSession session;
    for (int count : counts)
        Measure(count, steps);
    return 0;
}
