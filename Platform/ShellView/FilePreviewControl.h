#pragma once
// A control that shows the shell's preview of a file (Shl::TPreviewHost) or, when the file type has no
// preview handler or the handler fails, an icon page: the file's large icon, its name, type and size.
#include <functional>
#include <memory>
#include <string>

#include "Platform/Ui/Control.h"

namespace Shl
{

class TPreviewHost;

class TFilePreviewControl : public Ui::TControl
{
  public:
    explicit TFilePreviewControl(Ui::TComponent *owner);
    ~TFilePreviewControl() override;

    // Shows path (a file); empty unloads and leaves the page blank. The same path again does nothing
    // while its handler is up; after a failed or missing one it reads the page and tries again.
    void SetPath(const std::wstring &path);
    const std::wstring &Path() const
    {
        return path_;
    }
    // The shell's preview handler is up (false: the icon page or nothing).
    bool ShowsHandler() const;

    // A left button went down inside the handler's window (the pane becomes the active one).
    std::function<void()> OnHandlerMouseDown;

  protected:
    std::wstring ClassName() const override
    {
        return L"TJamFilePreview";
    }
    void CreateWnd() override;
    void Paint(Ui::TCanvas &canvas) override;
    void Resize() override;
    void WndProc(Rtl::WindowMessage &msg) override;
    void DestroyWnd() override;

  private:
    void ReadPage();
    void LoadHandler();
    void UnloadHandler();
    void HandlerMouseDown();
    static LRESULT CALLBACK MouseHook(int code, WPARAM wParam, LPARAM lParam);

    struct Impl;
    std::unique_ptr<Impl> impl_;
    std::wstring path_;
};

} // namespace Shl
