#pragma once
// A filter: a named tree of conditions. Inner nodes are AND or OR groups
// (each may be negated), leaves hold one condition each. A filter tests a
// comic (Pass) or a comic together with one of its stories (PassSub).
//
// Ownership: a filter owns its root, a node its children, a leaf its
// condition. Every tree operation that moves a node detaches it first, so a
// node is always in exactly one child list.
#include "filters/cCondition.h"
#include "model/cFilterBase.h"
#include "model/cQuickSearchIndex.h"

#include <memory>
#include <vector>

class TFilterNode;
class TFilterTreeList;
class TFilterTreeRow;
class TXmlElement;

enum TOperatorType : std::uint8_t { otAND = 0, otOR = 1 };

// The nodes a caller picks for a tree operation; it never owns them.
using TFilterNodeRefs = std::vector<TFilterNode*>;

// The ordered, owning child list of a node.
class TFilterNodeList {
public:
    explicit TFilterNodeList(TFilterNode* parentNode) : mParentNode(parentNode) {}

    int GetCount() const { return static_cast<int>(mNodes.size()); }
    // Raises EListError for an index out of range.
    TFilterNode* GetNode(int index) const;
    int IndexOf(const TFilterNode* node) const;
    TFilterNode* ParentNode() const { return mParentNode; }
    void SetParentNode(TFilterNode* node) { mParentNode = node; }

    TFilterNode* AddNode(std::unique_ptr<TFilterNode> node, bool setParent = true);
    TFilterNode* InsertNode(int index, std::unique_ptr<TFilterNode> node);
    // Takes the node out with its ownership and clears its parent; nil when
    // it is not in the list.
    std::unique_ptr<TFilterNode> RemoveNode(TFilterNode* node);

private:
    std::vector<std::unique_ptr<TFilterNode>> mNodes;
    TFilterNode* mParentNode;
};

class TFilterNode {
public:
    TFilterNode();
    virtual ~TFilterNode();
    TFilterNode(const TFilterNode&) = delete;
    TFilterNode& operator=(const TFilterNode&) = delete;

    TFilterNodeList& Nodes() { return mFilterNodeList; }
    const TFilterNodeList& Nodes() const { return mFilterNodeList; }
    int ChildCount() const { return mFilterNodeList.GetCount(); }
    const QString& XMLName() const { return mXMLName; }
    QString DisplayString() { return GetDisplayString(); }
    TFilterNode* Parent() const { return mParentNode; }
    void SetParentNode(TFilterNode* node) { mParentNode = node; }
    // Nil when the index is not below ChildCount.
    TFilterNode* getChildNode(int index) const;

    virtual void Prepare() = 0;
    virtual void ResolveStrings() = 0;
    virtual bool Pass(TDataItem* item, bool caseSensitive) = 0;
    virtual bool PassSub(TDataItem* item, TDataItem* subItem, bool caseSensitive) = 0;
    virtual QString GetDisplayString() = 0;
    virtual std::unique_ptr<TFilterNode> CreateNew() const = 0;
    virtual std::unique_ptr<TFilterNode> Copy() const;
    virtual void AddToXMLNode(TXmlElement& element) const;
    virtual void LoadFromXMLNode(const TXmlElement& element);
    TFilterNode* AddChildNode(std::unique_ptr<TFilterNode> node);
    virtual void AddToTreeList(TFilterTreeList& treeList, TFilterTreeRow* parentRow, bool isRoot);
    virtual void SetTreeListNodeContent(TFilterTreeRow& row);
    virtual void SetFromTreeListNode(const TFilterTreeRow& row) = 0;
    virtual void GetListTypes(TListTypeSet& set) const;
    // The fields the conditions below read (see TFilterBase::AddReadFields).
    virtual void AddReadFields(std::vector<TDataField*>& fields) const;
    // Every condition below passes from any thread.
    virtual bool PassesFromAnyThread() const;

    // "operator" a new AND group, "node" a new leaf, else nil.
    static std::unique_ptr<TFilterNode> createFilterNode(const QString& name);

    // --- Tree operations of the editor ---
    void Nest(const TFilterNodeRefs& list, TOperatorType operatorType);
    void NestAND(const TFilterNodeRefs& list) { Nest(list, otAND); }
    void NestOR(const TFilterNodeRefs& list) { Nest(list, otOR); }
    void NestNOT(const TFilterNodeRefs& list);
    // Takes the node out of the tree below this node (tidying one-member
    // groups on the way) and hands it over; nil when it is not below.
    std::unique_ptr<TFilterNode> PruneNode(TFilterNode* node);
    void DeleteNode(TFilterNode* node);
    TFilterNode* FindConditionNodeByFieldID(int fieldID);
    TFilterNode* FindConditionNodeByField(const TDataField* field);
    void HighlightSearchResults(QString& html, bool caseSensitive);
    // Whether the node is this one or lies below it (pointers compared only).
    bool Holds(const TFilterNode* node) const;

protected:
    std::unique_ptr<TFilterNode> PruneNodeKeeping(TFilterNode* node,
                                                  std::vector<std::unique_ptr<TFilterNode>>& dissolved);

    TFilterNodeList mFilterNodeList;
    TFilterNode* mParentNode = nullptr;
    QString mXMLName = QStringLiteral("filternode");
};

class TLeafNode : public TFilterNode {
public:
    TLeafNode();
    explicit TLeafNode(std::unique_ptr<TCondition> condition);
    ~TLeafNode() override;

    TCondition* Condition() const { return mCondition.get(); }
    void SetCondition(std::unique_ptr<TCondition> condition) { mCondition = std::move(condition); }

    void Prepare() override;
    void ResolveStrings() override;
    // A leaf without a condition never passes and shows nothing.
    bool Pass(TDataItem* item, bool caseSensitive) override;
    bool PassSub(TDataItem* item, TDataItem* subItem, bool caseSensitive) override;
    QString GetDisplayString() override;
    std::unique_ptr<TFilterNode> CreateNew() const override;
    std::unique_ptr<TFilterNode> Copy() const override;
    void AddToXMLNode(TXmlElement& element) const override;
    void LoadFromXMLNode(const TXmlElement& element) override;
    void SetTreeListNodeContent(TFilterTreeRow& row) override;
    void SetFromTreeListNode(const TFilterTreeRow&) override {}
    void GetListTypes(TListTypeSet& set) const override;
    void AddReadFields(std::vector<TDataField*>& fields) const override;
    bool PassesFromAnyThread() const override;

private:
    std::unique_ptr<TCondition> mCondition;
};

class TOperatorNode : public TFilterNode {
public:
    explicit TOperatorNode(TOperatorType type = otAND);

    TOperatorType OperatorType() const { return mType; }
    void SetOperatorType(TOperatorType value) { mType = value; }
    bool IsNot() const { return mNot; }
    void SetIsNot(bool value) { mNot = value; }

    void Prepare() override;
    void ResolveStrings() override;
    bool Pass(TDataItem* item, bool caseSensitive) override;
    bool PassSub(TDataItem* item, TDataItem* subItem, bool caseSensitive) override;
    QString GetDisplayString() override;
    std::unique_ptr<TFilterNode> CreateNew() const override;
    std::unique_ptr<TFilterNode> Copy() const override;
    void AddToXMLNode(TXmlElement& element) const override;
    void LoadFromXMLNode(const TXmlElement& element) override;
    void AddToTreeList(TFilterTreeList& treeList, TFilterTreeRow* parentRow, bool isRoot) override;
    void SetTreeListNodeContent(TFilterTreeRow& row) override;
    void SetFromTreeListNode(const TFilterTreeRow& row) override;

private:
    TOperatorType mType;
    bool mNot = false;
};

class TFilter : public TFilterBase {
public:
    TFilter();
    ~TFilter() override;
    TFilter(const TFilter&) = delete;
    TFilter& operator=(const TFilter&) = delete;

    const QString& Name() const { return mName; }
    void SetName(const QString& value) { mName = value; }
    TOperatorNode* RootNode() const { return mRootNode.get(); }
    QString DisplayString() const { return mRootNode->GetDisplayString(); }
    bool CaseSensitive() const { return mCaseSensitive; }
    void SetCaseSensitive(bool value) { mCaseSensitive = value; }
    bool FastPass() const { return mFastPass; }
    void SetFastPass(bool value) { mFastPass = value; }

    // The same name, case rule and tree; the fast pass is not copied.
    std::unique_ptr<TFilter> Copy() const;
    void Prepare() override;
    void ResolveStrings() override;
    bool Pass(TDataItem* item) override;
    bool PassSub(TDataItem* item, TDataItem* subItem) override;
    void GetListTypes(TListTypeSet& set) const override;
    void AddReadFields(std::vector<TDataField*>& fields) const override;
    bool PassesFromAnyThread() const override;
    void HighlightSearchResults(QString& html) const;
    // Deletes every condition on the field (a user-defined field that is
    // deleted), and each group left empty by it, up to the root.
    void RemoveConditionsOnField(const TDataField* field);

    void AddToXMLNode(TXmlElement& parent, const TFilter* activeMain, const TFilter* activeSecond,
                      const QString& elementName) const;
    void LoadFromXMLNode(const TXmlElement& element, bool& isActive, bool& isSecondListActive);

private:
    // The string condition of the quick-search shortcut: the root's first
    // child when it is a leaf with a string condition.
    TStringCondition* ShortcutCondition() const;
    bool FastTest(TDataItem* item, const TStringCondition& condition) const;
    // The quick search's answer from the collection's index: 1 or 0, or -1
    // when the item must be asked itself. The first item after Prepare
    // finds the index and searches it once for the whole walk.
    int IndexedAnswer(TDataItem* item);
    void SearchIndexFor(TDataItem& item);

    std::unique_ptr<TOperatorNode> mRootNode;
    QString mName;
    bool mCaseSensitive = false;
    bool mFastPass = false;
    bool mIndexSearched = false;
    std::shared_ptr<const TQuickSearchIndex> mSearchIndex;
    TQuickSearchHits mIndexHits;
};
