/*
 * Shows the shell's folders in a tree-view control, listing a level when its parent is opened.
 * Items carry a number as their data, and nodes_ maps it to the node that owns the folder's
 * absolute ID list. CreateWnd fills the top level; deeper levels come from Expand, reached from
 * the control's expanding notification or from SelectIdList on its way down to a folder. With a
 * link set, a mouse or keyboard choice goes out through SelectionChanged and the link's folder
 * comes in through LinkFolderChanged, while selecting_ keeps the second from setting off the
 * first.
 */
#include "Platform/ShellView/ShellTree.h"

#include <shlwapi.h>

#include <utility>
#include <vector>

#include "Platform/Runtime/ComPtr.h"
#include "Platform/Shell/Pidl.h"
#include "Platform/ShellView/ShellLink.h"
#include "Platform/ShellView/SystemImageList.h"

namespace Shl
{

namespace
{

// The bits asked of each child: the first five decide whether it is listed, the last two stay in
// its node for AttributeColor.
constexpr SFGAOF kQueried = SFGAO_FOLDER | SFGAO_FILESYSTEM | SFGAO_FILESYSANCESTOR | SFGAO_STREAM | SFGAO_HIDDEN |
                            SFGAO_COMPRESSED | SFGAO_ENCRYPTED;

// Folders the file system holds, or that lead to such folders; archives that the shell opens as
// folders are files here.
bool IsListedFolder(SFGAOF attributes, bool showHidden)
{
    if (!(attributes & SFGAO_FOLDER) || (attributes & SFGAO_STREAM))
        return false;
    // An ancestor bit alone is enough, so a virtual folder that merely leads to drives is kept,
    // while one with neither bit is dropped.
    if (!(attributes & (SFGAO_FILESYSTEM | SFGAO_FILESYSANCESTOR)))
        return false;
    return showHidden || !(attributes & SFGAO_HIDDEN);
}

// A null or empty ID list stands for the desktop itself. A failure gives an empty pointer, which
// AddChildren treats like a folder without children.
Rtl::ComPtr<IShellFolder> BindFolder(PCIDLIST_ABSOLUTE idList)
{
    Rtl::ComPtr<IShellFolder> desktop;
    if (FAILED(SHGetDesktopFolder(desktop.Put())))
        return {};
    if (!idList || ILIsEmpty(idList))
        return desktop;
    Rtl::ComPtr<IShellFolder> folder;
    // An absolute ID list is relative to the desktop, so a single bind from there reaches any
    // depth.
    if (FAILED(desktop->BindToObject(idList, nullptr, IID_IShellFolder, reinterpret_cast<void **>(folder.Put()))))
        return {};
    return folder;
}

// The ID lists from the desktop's child down to idList itself.
std::vector<Pidl> Ancestry(PCIDLIST_ABSOLUTE idList)
{
    std::vector<Pidl> chain;
    Pidl p = Pidl::Copy(idList);
    // Works on a copy cut by one ID per round, then reverses the result: for A\B\C it collects
    // A\B\C, A\B, A and returns A, A\B, A\B\C. The desktop's empty list gives an empty chain, so
    // neither FindItem nor SelectIdList finds an item for it.
    while (p && !ILIsEmpty(p.Get()))
    {
        chain.push_back(p.Clone());
        if (!ILRemoveLastID(p.Get()))
            break;
    }
    return {std::make_move_iterator(chain.rbegin()), std::make_move_iterator(chain.rend())};
}

// The tree view's sort callback. It works only while AddChildren has put ID lists in the items'
// data, and folder is the borrowed IShellFolder that contains both items.
int CALLBACK CompareChildren(LPARAM a, LPARAM b, LPARAM folder)
{
    auto *left = reinterpret_cast<PCIDLIST_ABSOLUTE>(a);
    auto *right = reinterpret_cast<PCIDLIST_ABSOLUTE>(b);
    if (!left || !right)
        return 0;
    // CompareIDs expects IDs relative to the folder, so just the last ID of each absolute list is
    // passed.
    const HRESULT hr = reinterpret_cast<IShellFolder *>(folder)->CompareIDs(0, ILFindLastID(left), ILFindLastID(right));
    // The order is a signed 16-bit number in the low word of the HRESULT: a code of 0xFFFF becomes
    // -1 through the cast to short, where a plain int would read 65535 and reverse the order. A
    // failed comparison counts as equal.
    return FAILED(hr) ? 0 : static_cast<short>(HRESULT_CODE(hr));
}

} // namespace

TShellTree::TShellTree(Ui::TComponent *owner) : Ui::TControl(owner)
{
    SetBounds(0, 0, 121, 97);
    SetTabStop(false);
    SetColor(Ui::clWindow);
}

TShellTree::~TShellTree()
{
    BeginDestroy();
    // The listener registered in SetShellLink captures this, so it has to go before the tree does.
    if (TShellLink *link = link_.Get())
        link->RemoveListener(this);
}

void TShellTree::CreateParams(Ui::TCreateParams &p)
{
    // The base fills in its parameters first; the class and styles below then replace or amend
    // them.
    Ui::TControl::CreateParams(p);
    p.SysClassName = WC_TREEVIEWW;
    p.Style |= TVS_HASBUTTONS | TVS_LINESATROOT | TVS_SHOWSELALWAYS | TVS_TRACKSELECT | WS_VSCROLL | WS_HSCROLL;
    p.Style &= ~WS_TABSTOP;
}

void TShellTree::CreateWnd()
{
    Ui::TControl::CreateWnd();
    // Nodes left from an earlier window describe items that no longer exist. nextNode_ is not
    // reset, so keys from that window do not come back in the new one.
    nodes_.clear();
    // The image list outlives a recreated window and is made just once; it has to exist before
    // FillRoots, since AddItem asks it for icons.
    if (!images_)
        images_ = Ui::Own<TSystemImageList>(this, TSystemImageSize::Small);
    if (images_->Handle())
        SendMessageW(Handle(), TVM_SETIMAGELIST, TVSIL_NORMAL, reinterpret_cast<LPARAM>(images_->Handle()));
    SendMessageW(Handle(), TVM_SETINDENT, 5, 0);
    FillRoots();
}

void TShellTree::FillRoots()
{
    AddChildren(TVI_ROOT, nullptr);
}

HTREEITEM TShellTree::AddItem(HTREEITEM parent, Pidl idList, SFGAOF attributes, const std::wstring &name)
{
    auto node = std::make_unique<Node>();
    node->IdList = std::move(idList);
    node->Attributes = attributes;
    const int icon = images_ ? images_->IconIndex(node->IdList.Get()) : -1;
    // Items hold a key rather than a node pointer, so a lookup with an outdated key finds nothing
    // instead of a freed node.
    const LPARAM key = nextNode_++;
    TVINSERTSTRUCTW insert{};
    insert.hParent = parent;
    insert.hInsertAfter = TVI_LAST;
    insert.item.mask = TVIF_TEXT | TVIF_PARAM | TVIF_CHILDREN | TVIF_IMAGE | TVIF_SELECTEDIMAGE;
    insert.item.pszText = const_cast<wchar_t *>(name.c_str());
    // Every folder offers its button until its listing shows it has no child folders: asking each
    // one ahead would read every folder of a level.
    insert.item.cChildren = 1;
    // IconIndex gives -1 on failure, which the control would read as a callback request, so the
    // first image is used instead.
    insert.item.iImage = insert.item.iSelectedImage = icon < 0 ? 0 : icon;
    insert.item.lParam = key;
    // The node is stored before the insert, so a notification sent during the insert can already
    // find it; a failed insert takes it out again.
    nodes_.emplace(key, std::move(node));
    auto item =
        reinterpret_cast<HTREEITEM>(SendMessageW(Handle(), TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&insert)));
    if (!item)
        nodes_.erase(key);
    return item;
}

// Lists one level in three steps: enumerate and filter the children, insert them, then sort them
// unless they are top items. It does not look for items already there, so callers run it once per
// parent; Expand sees to that with Listed.
void TShellTree::AddChildren(HTREEITEM parent, PCIDLIST_ABSOLUTE folder)
{
    Rtl::ComPtr<IShellFolder> shellFolder = BindFolder(folder);
    Rtl::ComPtr<IEnumIDList> items;
    const SHCONTF flags = SHCONTF_FOLDERS | (showHidden_ ? SHCONTF_INCLUDEHIDDEN : 0);
    // The window handle lets the shell parent any prompt it needs to show. EnumObjects may return
    // S_FALSE with no enumerator when there is nothing to list, hence the exact test for S_OK
    // below.
    const HRESULT hr = shellFolder ? shellFolder->EnumObjects(Handle(), flags, items.Put()) : E_FAIL;
    int added = 0;
    if (hr == S_OK && items)
    {
        PITEMID_CHILD child = nullptr;
        while (items->Next(1, &child, nullptr) == S_OK)
        {
            // GetAttributesOf reads this as the bits wanted and overwrites it with the bits found,
            // so it is set afresh for each child.
            SFGAOF attributes = kQueried;
            PCUITEMID_CHILD children[] = {child};
            if (SUCCEEDED(shellFolder->GetAttributesOf(1, children, &attributes)) &&
                IsListedFolder(attributes, showHidden_))
            {
                // Nodes need absolute lists. A child of the desktop is absolute already and is
                // just cloned; deeper ones are joined to their parent's list.
                Pidl full(folder ? ILCombine(folder, child) : ILCloneFull(reinterpret_cast<PCIDLIST_ABSOLUTE>(child)));
                SHFILEINFOW info{};
                if (full && SHGetFileInfoW(reinterpret_cast<LPCWSTR>(full.Get()), 0, &info, sizeof(info),
                                           SHGFI_PIDL | SHGFI_DISPLAYNAME))
                    if (AddItem(parent, std::move(full), attributes, info.szDisplayName))
                        ++added;
            }
            // The enumerator hands over ownership of each child ID; full is a separate allocation,
            // so this one is freed whether or not the item was added.
            CoTaskMemFree(child);
        }
    }
    if (parent == TVI_ROOT)
        return;
    // Nothing was listed, or the folder could not be read: take back the expand button that
    // AddItem gave in advance.
    if (added == 0)
    {
        TVITEMW item{};
        item.mask = TVIF_CHILDREN;
        item.hItem = parent;
        item.cChildren = 0;
        SendMessageW(Handle(), TVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&item));
        return;
    }
    // The desktop's own order has a meaning; below it folders come in the shell's order.
    TVSORTCB sort{parent, nullptr, reinterpret_cast<LPARAM>(shellFolder.Get())};
    // The callback receives the items' data: hand it the ID lists instead of the node keys.
    std::vector<std::pair<HTREEITEM, LPARAM>> keys;
    // First pass: remember each item's key and put its ID list in its place. NodeOf must run
    // before the item's data is overwritten, because it looks the node up by that key.
    for (auto child = reinterpret_cast<HTREEITEM>(
             SendMessageW(Handle(), TVM_GETNEXTITEM, TVGN_CHILD, reinterpret_cast<LPARAM>(parent)));
         child; child = reinterpret_cast<HTREEITEM>(
                    SendMessageW(Handle(), TVM_GETNEXTITEM, TVGN_NEXT, reinterpret_cast<LPARAM>(child))))
    {
        TVITEMW item{};
        item.mask = TVIF_PARAM;
        item.hItem = child;
        SendMessageW(Handle(), TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item));
        keys.emplace_back(child, item.lParam);
        Node *node = NodeOf(child);
        item.lParam = node ? reinterpret_cast<LPARAM>(node->IdList.Get()) : 0;
        SendMessageW(Handle(), TVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&item));
    }
    sort.lpfnCompare = CompareChildren;
    SendMessageW(Handle(), TVM_SORTCHILDRENCB, 0, reinterpret_cast<LPARAM>(&sort));
    // Second pass: put the keys back. NodeOf, custom drawing and the delete notification all look
    // up nodes by them.
    for (const auto &[child, key] : keys)
    {
        TVITEMW item{};
        item.mask = TVIF_PARAM;
        item.hItem = child;
        item.lParam = key;
        SendMessageW(Handle(), TVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&item));
    }
}

// Goes from item to key to node, giving null for a null item, a missing window or an unknown key.
// The node belongs to nodes_ and lasts until its item is deleted or the window is created again.
TShellTree::Node *TShellTree::NodeOf(HTREEITEM item) const
{
    if (!item || !HandleAllocated())
        return nullptr;
    TVITEMW info{};
    info.mask = TVIF_PARAM;
    info.hItem = item;
    if (!SendMessageW(const_cast<TShellTree *>(this)->Handle(), TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&info)))
        return nullptr;
    auto it = nodes_.find(info.lParam);
    return it == nodes_.end() ? nullptr : it->second.get();
}

// The list still belongs to the node; a caller that may change the tree while using it needs a
// clone.
PCIDLIST_ABSOLUTE TShellTree::ItemIdList(HTREEITEM item) const
{
    Node *node = NodeOf(item);
    return node ? node->IdList.Get() : nullptr;
}

void TShellTree::Expand(HTREEITEM item)
{
    Node *node = NodeOf(item);
    if (!node || node->Listed)
        return;
    // Set before listing, so a second call that arrives meanwhile, or the expanding notification
    // after SelectIdList has already listed the item, does not add the children twice.
    node->Listed = true;
    // The listing may take a while on a slow drive; the folder it lists is the one the user opened.
    Pidl folder = node->IdList.Clone();
    AddChildren(item, folder.Get());
}

// Compares whole absolute lists among direct children, without listing anything.
HTREEITEM TShellTree::ChildOf(HTREEITEM parent, PCIDLIST_ABSOLUTE idList)
{
    for (auto child = reinterpret_cast<HTREEITEM>(SendMessageW(
             Handle(), TVM_GETNEXTITEM, parent == TVI_ROOT ? TVGN_ROOT : TVGN_CHILD, reinterpret_cast<LPARAM>(parent)));
         child; child = reinterpret_cast<HTREEITEM>(
                    SendMessageW(Handle(), TVM_GETNEXTITEM, TVGN_NEXT, reinterpret_cast<LPARAM>(child))))
    {
        Node *node = NodeOf(child);
        if (node && Shl::IdListsEqual(node->IdList.Get(), idList))
            return child;
    }
    return nullptr;
}

// Walks down from the top items and stops at the first ancestor with no item, so a folder under an
// unopened parent gives null.
HTREEITEM TShellTree::FindItem(PCIDLIST_ABSOLUTE idList)
{
    if (!idList)
        return nullptr;
    HTREEITEM parent = TVI_ROOT;
    HTREEITEM found = nullptr;
    for (const Pidl &step : Ancestry(idList))
    {
        found = ChildOf(parent, step.Get());
        if (!found)
            return nullptr;
        parent = found;
    }
    return found;
}

bool TShellTree::SelectIdList(PCIDLIST_ABSOLUTE idList)
{
    if (!idList)
        return false;
    // The top items exist only once CreateWnd has run, so the window is needed before the search.
    HandleNeeded();
    HTREEITEM parent = TVI_ROOT;
    HTREEITEM found = nullptr;
    // Level by level: each ancestor is listed and opened before its child is looked for.
    for (const Pidl &step : Ancestry(idList))
    {
        // Top items are listed already, so the first step needs no opening; from the second on,
        // parent is the item found in the round before.
        if (parent != TVI_ROOT)
        {
            Expand(parent);
            SendMessageW(Handle(), TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(parent));
        }
        found = ChildOf(parent, step.Get());
        // Ancestors opened so far stay open, and the selection is left as it was.
        if (!found)
            return false;
        parent = found;
    }
    if (!found)
        return false;
    // SelectionChanged runs inside the select message and must see this flag, or it would browse
    // the link to the folder again. The old value is put back rather than false, so a nested call
    // does not clear the flag for the outer one.
    const bool wasSelecting = std::exchange(selecting_, true);
    SendMessageW(Handle(), TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(found));
    SendMessageW(Handle(), TVM_ENSUREVISIBLE, 0, reinterpret_cast<LPARAM>(found));
    ScrollToLeftEdge();
    selecting_ = wasSelecting;
    return true;
}

void TShellTree::ScrollToLeftEdge()
{
    // Showing a deep folder scrolls a narrow tree sideways to its name, and the upper levels with
    // their buttons go out of view; the name stays readable by its tooltip and the scroll bar.
    SCROLLINFO info{};
    info.cbSize = sizeof(info);
    info.fMask = SIF_POS;
    // No scroll messages are sent when the view is already at the left edge.
    if (GetScrollInfo(Handle(), SB_HORZ, &info) && info.nPos != 0)
    {
        SendMessageW(Handle(), WM_HSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 0), 0);
        SendMessageW(Handle(), WM_HSCROLL, MAKEWPARAM(SB_ENDSCROLL, 0), 0);
    }
}

void TShellTree::ShowSelection()
{
    if (!HandleAllocated())
        return;
    if (const LRESULT selected = SendMessageW(Handle(), TVM_GETNEXTITEM, TVGN_CARET, 0))
        SendMessageW(Handle(), TVM_ENSUREVISIBLE, 0, selected);
    ScrollToLeftEdge();
}

bool TShellTree::SelectPath(const std::wstring &path)
{
    Pidl idList;
    if (path.empty() || FAILED(SHParseDisplayName(path.c_str(), nullptr, idList.Put(), 0, nullptr)))
        return false;
    return SelectIdList(idList.Get());
}

// The pointer belongs to the selected item's node, so it is to be used at once or cloned.
PCIDLIST_ABSOLUTE TShellTree::SelectedIdList()
{
    if (!HandleAllocated())
        return nullptr;
    return ItemIdList(reinterpret_cast<HTREEITEM>(SendMessageW(Handle(), TVM_GETNEXTITEM, TVGN_CARET, 0)));
}

// Empty when nothing is selected or when the folder is virtual and has no file-system path.
std::wstring TShellTree::SelectedPath()
{
    wchar_t buf[MAX_PATH];
    PCIDLIST_ABSOLUTE idList = SelectedIdList();
    return idList && SHGetPathFromIDListW(idList, buf) ? std::wstring(buf) : std::wstring();
}

// Compression is tested first, so a folder with both bits is blue, not green.
COLORREF TShellTree::AttributeColor(SFGAOF attributes)
{
    if (attributes & SFGAO_COMPRESSED)
        return RGB(0, 0, 255);
    if (attributes & SFGAO_ENCRYPTED)
        return RGB(0, 128, 0);
    return CLR_NONE;
}

TShellLink *TShellTree::ShellLink() const
{
    return link_.Get();
}

void TShellTree::SetShellLink(TShellLink *link)
{
    // Leaving the old link before joining the new one means that setting the same link again still
    // leaves one listener.
    if (TShellLink *old = link_.Get())
        old->RemoveListener(this);
    link_ = link;
    if (link)
        link->AddListener(this, [this](PCIDLIST_ABSOLUTE idList) { LinkFolderChanged(idList); });
}

// A folder the tree cannot reach is ignored, and the selection stays where it was.
void TShellTree::LinkFolderChanged(PCIDLIST_ABSOLUTE idList)
{
    if (idList)
        SelectIdList(idList);
}

void TShellTree::SelectionChanged(const NMTREEVIEWW &info)
{
    // Only the user's choice goes to the pane; a selection that follows the pane goes nowhere.
    if (selecting_ || (info.action != TVC_BYMOUSE && info.action != TVC_BYKEYBOARD))
        return;
    Node *node = NodeOf(info.itemNew.hItem);
    TShellLink *link = link_.Get();
    if (node && link)
    {
        // Browsing can come back through LinkFolderChanged and alter the tree, so the target is a
        // copy that does not depend on the node.
        Pidl target = node->IdList.Clone();
        link->BrowseTo(target.Get());
    }
}

bool TShellTree::InvokeVerb(PCIDLIST_ABSOLUTE idList, const std::wstring &verb)
{
    if (!idList)
        return false;
    // The handler below runs foreign code that may change the tree, and idList may point into a
    // node, so a copy is used from here on.
    Pidl item = Pidl::Copy(idList);
    bool allow = true;
    Ui::FireEvent(OnBeforeShellCommand, static_cast<Ui::TComponent *>(this), verb, allow,
                  static_cast<PCIDLIST_ABSOLUTE>(item.Get()));
    if (!allow)
        return false;
    Rtl::ComPtr<IShellFolder> parent;
    PCUITEMID_CHILD child = nullptr;
    // child points into item's own memory: it is not freed separately, and item has to outlive its
    // use.
    if (FAILED(SHBindToParent(item.Get(), IID_IShellFolder, reinterpret_cast<void **>(parent.Put()), &child)))
        return false;
    Rtl::ComPtr<IContextMenu> menu;
    if (FAILED(parent->GetUIObjectOf(Handle(), 1, &child, IID_IContextMenu, nullptr,
                                     reinterpret_cast<void **>(menu.Put()))))
        return false;
    HMENU popup = CreatePopupMenu();
    // The menu is not shown, but a context-menu handler expects to be queried before it is
    // invoked.
    menu->QueryContextMenu(popup, 0, 1, 0x7FFF, CMF_NORMAL);
    const std::string verbA(verb.begin(), verb.end());
    CMINVOKECOMMANDINFOEX invoke{};
    invoke.cbSize = sizeof(invoke);
    // With this flag handlers may read lpVerbW; lpVerb carries the narrow form for those that do
    // not.
    invoke.fMask = CMIC_MASK_UNICODE;
    invoke.hwnd = Handle();
    invoke.lpVerb = verbA.c_str();
    invoke.lpVerbW = verb.c_str();
    invoke.nShow = SW_SHOWNORMAL;
    const bool ran = SUCCEEDED(menu->InvokeCommand(reinterpret_cast<CMINVOKECOMMANDINFO *>(&invoke)));
    DestroyMenu(popup);
    return ran;
}

void TShellTree::ShowContextMenu()
{
    POINT screen{};
    GetCursorPos(&screen);
    TVHITTESTINFO hit{};
    // The target is the item under the cursor, which need not be the selected one.
    hit.pt = ScreenToClient(screen);
    auto item = reinterpret_cast<HTREEITEM>(SendMessageW(Handle(), TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)));
    Node *node = NodeOf(item);
    if (!node)
        return;
    Pidl target = node->IdList.Clone();
    Rtl::ComPtr<IShellFolder> parent;
    PCUITEMID_CHILD child = nullptr;
    if (FAILED(SHBindToParent(target.Get(), IID_IShellFolder, reinterpret_cast<void **>(parent.Put()), &child)))
        return;
    Rtl::ComPtr<IContextMenu> menu;
    if (FAILED(parent->GetUIObjectOf(Handle(), 1, &child, IID_IContextMenu, nullptr,
                                     reinterpret_cast<void **>(menu.Put()))))
        return;
    HMENU popup = CreatePopupMenu();
    if (!popup)
        return;
    UINT command = 0;
    // Command IDs start at 1 because TrackPopupMenu returns 0 when the menu is dismissed.
    if (SUCCEEDED(menu->QueryContextMenu(popup, 0, 1, 0x7FFF, CMF_NORMAL | CMF_EXPLORE)))
        command = TrackPopupMenu(popup, TPM_RETURNCMD | TPM_RIGHTBUTTON, screen.x, screen.y, 0, Handle(), nullptr);
    if (command > 0)
    {
        wchar_t verb[256] = L"";
        // The shell counts commands from the first ID, so a chosen ID of 5 is command 4. A command
        // without a verb reaches the handler as an empty string.
        if (FAILED(menu->GetCommandString(command - 1, GCS_VERBW, nullptr, reinterpret_cast<LPSTR>(verb),
                                          ARRAYSIZE(verb))))
            verb[0] = 0;
        bool allow = true;
        // The handler may destroy the tree; this reference tells whether Handle can still be used
        // afterwards. The remaining cleanup touches just local variables.
        Ui::ComponentRef<TShellTree> alive(this);
        Ui::FireEvent(OnBeforeShellCommand, static_cast<Ui::TComponent *>(this), std::wstring(verb), allow,
                      static_cast<PCIDLIST_ABSOLUTE>(target.Get()));
        if (allow && alive.Get())
        {
            CMINVOKECOMMANDINFO invoke{};
            invoke.cbSize = sizeof(invoke);
            invoke.hwnd = Handle();
            invoke.lpVerb = MAKEINTRESOURCEA(command - 1);
            invoke.nShow = SW_SHOWNORMAL;
            menu->InvokeCommand(&invoke);
        }
    }
    DestroyMenu(popup);
}

// Returning true marks the notification as handled, with result as the answer to the control.
bool TShellTree::CNNotify(NMHDR *header, LRESULT &result)
{
    switch (header->code)
    {
    case TVN_ITEMEXPANDINGW: {
        auto *info = reinterpret_cast<NMTREEVIEWW *>(header);
        // Collapsing needs no listing. The children are added here, before the control opens the
        // item, and FALSE lets it go on.
        if (info->action & TVE_EXPAND)
            Expand(info->itemNew.hItem);
        result = FALSE;
        return true;
    }
    case TVN_SELCHANGEDW:
        SelectionChanged(*reinterpret_cast<NMTREEVIEWW *>(header));
        result = 0;
        return true;
    case TVN_DELETEITEMW:
        // Frees the node along with its item, which ends the life of pointers got from ItemIdList.
        nodes_.erase(reinterpret_cast<NMTREEVIEWW *>(header)->itemOld.lParam);
        result = 0;
        return true;
    case NM_RCLICK:
        ShowContextMenu();
        // A nonzero answer keeps the control from its default right-click handling.
        result = 1;
        return true;
    case NM_CUSTOMDRAW: {
        auto *draw = reinterpret_cast<NMTVCUSTOMDRAW *>(header);
        if (draw->nmcd.dwDrawStage == CDDS_PREPAINT)
        {
            // Item stages are sent only if asked for at the start of the paint cycle; without this
            // answer the colouring below would not run.
            result = CDRF_NOTIFYITEMDRAW;
            return true;
        }
        // Selected items keep the highlight's text colour, so the attribute colour does not clash
        // with its background.
        if (draw->nmcd.dwDrawStage == CDDS_ITEMPREPAINT && !(draw->nmcd.uItemState & CDIS_SELECTED))
        {
            auto it = nodes_.find(draw->nmcd.lItemlParam);
            const COLORREF color = it == nodes_.end() ? CLR_NONE : AttributeColor(it->second->Attributes);
            if (color != CLR_NONE)
                draw->clrText = color;
        }
        result = CDRF_DODEFAULT;
        return true;
    }
    default:
        return false;
    }
}

} // namespace Shl
