#include "Form1.h"

#include "platform/TApplication.h"
#include "render/SingleStep.h"
#include "scene/AnimationTick.h"

TForm1 *Form1 = nullptr;

TForm1::TForm1(TComponent *Owner) : TForm(Owner, Form1Description) {}

// "One Step": the line once more, its dashes one pixel further on.
void TForm1::Button1Click(TObject *) { DrawSingleStep(*Canvas()); }

// "Start"/"Stop": switches the animation. Enabling can fail for want of a
// timer; the caption then stays as it was.
void TForm1::Button2Click(TObject *) {
  Timer1->SetEnabled(!Timer1->Enabled());
  Button2->SetCaption(Timer1->Enabled() ? "Stop" : "Start");
}

// One animation frame, after everything already waiting (clicks, repaints)
// has been handled, so those never land between the two figures.
void TForm1::Timer1Timer(TObject *) {
  Application->ProcessMessages();
  DrawAnimationTick(*Canvas());
}
