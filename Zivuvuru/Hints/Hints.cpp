/*
 * Shows a picture hint once per kind, using one settings flag per kind that is true once the hint
 * has had its turn. HintShow asks DisableHint first and goes on to ShowNewHint only when that
 * answers true. The THintKind value ties the parts together: it picks the flag in HintFlag and the
 * picture in the form's constructor. HintsTesting replaces the picture module and the modal loop.
 */
#include "Zivuvuru/Hints/Hints.h"

#include "Zivuvuru/Settings/Common.h"

namespace
{

HMODULE pictureModule = nullptr;
Ui::ComponentRef<TfrmHints> shownForm;

// Made on first use: a test exe sets it while its statics are made.
std::function<void(TfrmHints &)> &ModalHook()
{
    static std::function<void(TfrmHints &)> hook;
    return hook;
}

// The flag of a kind, or null for an unknown one.
bool *HintFlag(int kind)
{
    switch (kind)
    {
    case hkWorkspace:
        return &HintWorkspace;
    case hkSplit:
        return &HintSplit;
    case hkFind:
        return &HintFind;
    case hkFavorite:
        return &HintFavorite;
    case hkFilter:
        return &HintFilter;
    default:
        return nullptr;
    }
}

const THintLook &Look()
{
    // The picture rows stand in THintKind order. The rectangle works out as left (411 - 90) / 2 =
    // 160 and top 252 + 4 = 256.
    static const THintLook look{
        L"TfrmHints",
        {{L"imgWorkspace", L"HintWorkspace"},
         {L"imgSplit", L"HintSplit"},
         {L"imgFind", L"HintFind"},
         {L"imgFavorite", L"HintFavorite"},
         {L"imgFilter", L"HintFilter"}},
        411,
        252,
        {(411 - 90) / 2, 252 + 4, 90, 27},
        L"",
        0,
        false,
    };
    return look;
}

} // namespace

// Reads pictureModule while it is built, so SetPictureModule has to be called before the form is
// made.
TfrmHints::TfrmHints(Ui::TComponent *owner) : THintForm(owner, Look(), pictureModule)
{
    SetName(L"frmHints");
    imgWorkspace = Picture(hkWorkspace);
    imgSplit = Picture(hkSplit);
    imgFind = Picture(hkFind);
    imgFavorite = Picture(hkFavorite);
    imgFilter = Picture(hkFilter);
}

namespace ZivuvuruHints
{

void HintShow(Ui::TForm *form, int kind)
{
    if (!DisableHint(kind))
        return;
    ShowNewHint(shownForm, form, kind, ModalHook());
}

bool DisableHint(int kind)
{
    return DisableHintFlag(HintFlag(kind), kind, [] { SaveSettings(); });
}

void DisableAllHints()
{
    bool changed = false;
    // Needs the kinds to stay contiguous and each to have a case in HintFlag, since the pointer is
    // dereferenced unchecked. The settings are saved once after the loop, and not at all when
    // every flag was already set.
    for (int kind = hkWorkspace; kind <= hkFilter; ++kind)
        if (bool *flag = HintFlag(kind); !*flag)
        {
            *flag = true;
            changed = true;
        }
    if (changed)
        SaveSettings();
}

} // namespace ZivuvuruHints

namespace HintsTesting
{

void SetPictureModule(HMODULE module)
{
    pictureModule = module;
}

TfrmHints *ShownForm()
{
    return shownForm.Get();
}

void SetModalHook(std::function<void(TfrmHints &)> hook)
{
    ModalHook() = std::move(hook);
}

} // namespace HintsTesting
