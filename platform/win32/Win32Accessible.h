#pragma once
// What a screen reader learns of the form on Win32. The buttons are BUTTON
// windows, which the system's own accessible objects describe; the pictures
// have no window, so the form answers for them itself: WM_GETOBJECT for its
// client area gets an object of ours that is the system's standard client
// object (its children, the buttons' windows, included) with the pictures as
// further children, each a simple element with the graphic role, its hint as
// name and description, and its bounds on the screen.
//
// oleacc.dll, oleaut32.dll and ole32.dll are loaded on the first WM_GETOBJECT
// that asks for the client area, so a program nobody inspects loads and
// imports nothing more than before.

#include "Win32.h"

class TWin32FormWindow;
class TFormAccessible;

// The form's answer to WM_GETOBJECT(W, L): an LRESULT from
// LresultFromObject for the client area, 0 for what the system answers (any
// other object, or when the accessibility libraries cannot be loaded), a
// new one each time; of those no client has redeemed, the last few are kept
// and older ones redeemed here. Creates Accessible on the first call; the
// form holds that reference.
LRESULT AnswerGetObject(TWin32FormWindow &Form, TFormAccessible *&Accessible, WPARAM W, LPARAM L);

// The form's window is going: Accessible, which clients may hold on to,
// answers CO_E_OBJNOTCONNECTED from now on, and the form's reference goes.
void DisconnectAccessible(TFormAccessible *&Accessible);
