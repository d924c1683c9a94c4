#pragma once
// The folder tree: the shell's namespace from the desktop down, file-system folders and the folders
// that lead to them only, each folder's children listed when it is first expanded. Linked to a shell
// link, a folder the user selects is browsed to, and every folder the link reaches is selected,
// expanding the tree one level at a time down to it.
#include <windows.h>

#include <commctrl.h>
#include <shlobj.h>

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>

#include "Platform/Shell/Pidl.h"
#include "Platform/Ui/Control.h"

namespace Shl
{

class TShellLink;
class TSystemImageList;

// Before a verb of an item's context menu runs: clearing allow keeps the shell from running it.
using TBeforeShellCommandEvent =
    std::function<void(Ui::TComponent *sender, const std::wstring &verb, bool &allow, PCIDLIST_ABSOLUTE idList)>;

class TShellTree : public Ui::TControl
{
  public:
    explicit TShellTree(Ui::TComponent *owner);
    ~TShellTree() override;
    // Other code finds the tree by its class (the wheel goes to the tree under the cursor).
    std::wstring ClassName() const override
    {
        return L"TJamShellTree";
    }

    // Hidden folders are listed (takes effect for folders listed afterwards).
    bool ShowHidden() const
    {
        return showHidden_;
    }
    void SetShowHidden(bool value)
    {
        showHidden_ = value;
    }

    // The link the tree follows and browses (null detaches).
    TShellLink *ShellLink() const;
    void SetShellLink(TShellLink *link);

    // Selects the folder, expanding its ancestors one level at a time; false when the tree holds no
    // item for it. Browses nothing.
    bool SelectIdList(PCIDLIST_ABSOLUTE idList);
    bool SelectPath(const std::wstring &path);
    // The selected folder; null when none is selected.
    PCIDLIST_ABSOLUTE SelectedIdList();
    std::wstring SelectedPath();
    // Brings the selected folder into view, first column shown (after the tree changed its size).
    void ShowSelection();
    // The tree item of a folder already listed, or null.
    HTREEITEM FindItem(PCIDLIST_ABSOLUTE idList);
    PCIDLIST_ABSOLUTE ItemIdList(HTREEITEM item) const;
    // Lists the item's children once.
    void Expand(HTREEITEM item);
    // The item's text colour by its attributes: compressed and encrypted folders stand out; CLR_NONE
    // for the usual colour.
    static COLORREF AttributeColor(SFGAOF attributes);

    // Runs a context-menu verb on an item as the menu would: OnBeforeShellCommand first, then the
    // shell's command unless it was withdrawn. True when the shell's command ran.
    bool InvokeVerb(PCIDLIST_ABSOLUTE idList, const std::wstring &verb);

    TBeforeShellCommandEvent OnBeforeShellCommand;

  protected:
    void CreateParams(Ui::TCreateParams &params) override;
    void CreateWnd() override;
    bool CNNotify(NMHDR *header, LRESULT &result) override;

  private:
    struct Node
    {
        Pidl IdList;
        SFGAOF Attributes = 0;
        bool Listed = false;
    };

    void FillRoots();
    // Lists the folder's child folders under parent (TVI_ROOT: the desktop's).
    void AddChildren(HTREEITEM parent, PCIDLIST_ABSOLUTE folder);
    HTREEITEM AddItem(HTREEITEM parent, Pidl idList, SFGAOF attributes, const std::wstring &name);
    Node *NodeOf(HTREEITEM item) const;
    // The listed child of parent (TVI_ROOT: a top item) that is idList, or null.
    HTREEITEM ChildOf(HTREEITEM parent, PCIDLIST_ABSOLUTE idList);
    void SelectionChanged(const NMTREEVIEWW &info);
    void ShowContextMenu();
    void LinkFolderChanged(PCIDLIST_ABSOLUTE idList);
    // Back to the first column after a selection moved the view sideways.
    void ScrollToLeftEdge();

    bool showHidden_ = false;
    bool selecting_ = false;
    Ui::ComponentRef<TShellLink> link_;
    TSystemImageList *images_ = nullptr;
    std::unordered_map<LPARAM, std::unique_ptr<Node>> nodes_;
    LPARAM nextNode_ = 1;
};

} // namespace Shl
