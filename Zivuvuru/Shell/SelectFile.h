#pragma once
// The site object a pane hands to the shell's list of browser windows: it answers the browser-side
// questions other programs ask of a shell window (its window, folder path and caption, its active
// shell view, selecting an item in it). The data form keeps one for the application window, which is
// never registered anywhere.
#include <windows.h>

#include <oaidl.h>
#include <shobjidl.h>

// The identities carried in the program's type library (resource TYPELIB 1, "SelectFile" 1.0).
inline constexpr GUID LIBID_SelectFile = {0xCA0AA3D3, 0x5F6C, 0x4499, {0x8D, 0xFE, 0x4B, 0x0F, 0xAC, 0xDD, 0x10, 0xC9}};
inline constexpr IID IID_ITZivuvuruSelectFile = {
    0x6409431A, 0x02BE, 0x4F26, {0xA2, 0xEA, 0x99, 0x2F, 0x2F, 0x05, 0x91, 0x62}};
inline constexpr CLSID CLSID_TZivuvuruSelectFile = {
    0x4E1080F6, 0xB3DB, 0x4D1E, {0x9D, 0x06, 0xCC, 0xF1, 0x66, 0x94, 0x63, 0x1A}};

#include <string>

class TJamSystemShellView;

// The pane whose list a site object stands for, as the object reads it; the pane implements it.
class ISitePane
{
  public:
    // The caption of the pane's tab.
    virtual std::wstring CaptionTab() = 0;
    // The folder shown.
    virtual std::wstring Path() = 0;

  protected:
    ~ISitePane() = default;
};

// The object's dispatch interface; it has no members of its own.
struct ITZivuvuruSelectFile : public IDispatch
{
};

class TTZivuvuruSelectFile
{
  public:
    // A new object holding one reference, the caller's (release it through Dispatch()). handle: the workspace window
    // that holds the pane (the application window for the data form's object); shellView and shvShellView: the pane's
    // hosted view and its list (both null for the data form's object).
    static TTZivuvuruSelectFile *Create(HWND handle, IShellView *shellView, TJamSystemShellView *shvShellView);

    // The object as the shell's window list takes it; no reference is added. The object's count is
    // kept through this interface (Dispatch()->AddRef(), Dispatch()->Release()).
    virtual IDispatch *Dispatch() = 0;
    // Cuts the object off its pane (the pane leaves the list or goes away): it lets go of the view
    // and the list, and every member that would reach the pane answers E_FAIL from then on.
    virtual void Detach() = 0;
    virtual HWND Handle() const = 0;

  protected:
    virtual ~TTZivuvuruSelectFile() = default;
};

// Packs a byte buffer (an item identifier list) into a VARIANT holding a one-dimensional byte array
// (VT_ARRAY | VT_UI1), the form the shell's window list and SelectItem take.
HRESULT InitVariantFromBuffer(const void *buffer, int count, VARIANT &value);
