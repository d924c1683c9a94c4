#pragma once
// The application-wide data form: hidden, created once by the first instance's start and kept until
// the end. It holds the application-wide icons, the site object of the application window, the DDE
// macro handler, the message filter (mouse side buttons, wheel redirection) and the idle handler
// that drives the main program's idle work.
#include <windows.h>

#include <string>
#include <vector>

#include "Platform/Ui/Form.h"

class TDDEHandler;
class TTZivuvuruSelectFile;
class TZivuvuruInstance;

class TfrmData : public Ui::TForm
{
  public:
    explicit TfrmData(Ui::TComponent *owner);
    ~TfrmData() override;
    TfrmData(const TfrmData &) = delete;
    TfrmData &operator=(const TfrmData &) = delete;

    // (DataDde.cpp) The DDE macro handler: opens the folder of every "[Open(" macro.
    void DdeServerExecuteMacro(TDDEHandler *sender, const std::vector<std::wstring> &lines);

    // The application window's site object (never registered); owned.
    TTZivuvuruSelectFile *ZivuvuruSelectFile = nullptr;
};

// The process's data form (null before start-up created it and after it was freed).
extern TfrmData *frmData;
