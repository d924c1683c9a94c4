/*
 * Shows the folder menu's hint at most once, with a settings flag as the memory. HintShow has
 * DisableHint test, mark and save that flag before the form is made, so a hint whose display then
 * fails is still used up.
 */
#include "FolderProgram/Hints.h"

#include "Folder/Model/Settings.h"

namespace
{

// Read when a form is constructed: a change reaches only hints made later.
HMODULE pictureModule = nullptr;
Ui::ComponentRef<TfrmFolderHints> shownForm;

// Returns a reference so that SetModalHook can assign through it; the static is constructed at the
// first call.
std::function<void(TfrmFolderHints &)> &ModalHook()
{
    static std::function<void(TfrmFolderHints &)> hook;
    return hook;
}

std::function<void()> &SaveHook()
{
    static std::function<void()> hook;
    return hook;
}

const THintLook &Look()
{
    static const THintLook look{
        L"TfrmFolderHints", {{L"imgFavorite", L"HintFavorite"}}, 400, 247, {176, 255, 75, 25}, L"Tahoma", 8, true,
    };
    return look;
}

} // namespace

TfrmFolderHints::TfrmFolderHints(Ui::TComponent *owner) : THintForm(owner, Look(), pictureModule)
{
    SetName(L"frmFolderHints");
    imgFavorite = Picture(FolderHints::hkFavorite);
}

namespace FolderHints
{

bool DisableHint(BYTE kind)
{
    // Any kind but hkFavorite has no flag here and passes null.
    return DisableHintFlag(kind == hkFavorite ? &FolderSettings.HintFavorite : nullptr, kind, [] {
        if (SaveHook())
            SaveHook()();
        else
            SaveFolderSettings();
    });
}

void HintShow(Ui::TForm *form, BYTE kind)
{
    if (!DisableHint(kind))
        return;
    ShowNewHint(shownForm, form, kind, ModalHook());
}

} // namespace FolderHints

namespace FolderHintsTesting
{

void SetPictureModule(HMODULE module)
{
    pictureModule = module;
}

TfrmFolderHints *ShownForm()
{
    return shownForm.Get();
}

void SetModalHook(std::function<void(TfrmFolderHints &)> hook)
{
    ModalHook() = std::move(hook);
}

void SetSaveHook(std::function<void()> hook)
{
    SaveHook() = std::move(hook);
}

} // namespace FolderHintsTesting
