#pragma once
// The main window: the photograph, "One Step", "Start"/"Stop" and the
// animation timer.

#include "platform/TControl.h"
#include "platform/TForm.h"
#include "platform/TTimer.h"

class TForm1 : public TForm {
public:
  // Created from Form1Description when the form is constructed.
  TButton *Button1 = Published<TButton>("Button1");
  TButton *Button2 = Published<TButton>("Button2");
  TImage *Image1 = Published<TImage>("Image1");
  TTimer *Timer1 = Published<TTimer>("Timer1");

  explicit TForm1(TComponent *Owner);

  void Button1Click(TObject *Sender);
  void Button2Click(TObject *Sender);
  void Timer1Timer(TObject *Sender);
};

extern const TFormDescription Form1Description;

extern TForm1 *Form1;
