// The window toolkit in one include: the skin package and its parsed model, the controls,
// their host, and the skinned window base class.
//
// A window derives from WindowImplBase:
//
//   class MyWindow : public toolkit::WindowImplBase {
//       const wchar_t* GetWindowClassName() const override { return L"MyWindow"; }
//       std::string GetSkinFile() const override { return "Layout/Layout.xml"; }
//       void InitWindow() override { button_ = FindControlAs<toolkit::Button>(L"BtnOk"); }
//       void Notify(const toolkit::Notification& n) override {
//           if (n.type == L"click" && n.sender == button_) Close(IDOK);
//           WindowImplBase::Notify(n);   // "minbtn", "closebtn", ... and the rest
//       }
//   };
//
//   toolkit::SetSkinPackage(toolkit::SkinPackage::FromMemory(bytes, size, &error));
//   MyWindow w;
//   if (!w.Create(nullptr, L"Title", WS_POPUP | WS_MINIMIZEBOX, 0)) { /* w.LastError() */ }
//   w.CenterWindow(); w.ShowWindow();
//   toolkit::RunMessageLoop();
//   toolkit::ServeLateCalls();   // before COM ends
#pragma once

#include "toolkit/containers.h"
#include "toolkit/control.h"
#include "toolkit/control_host.h"
#include "toolkit/label.h"
#include "toolkit/message_loop.h"
#include "toolkit/option.h"
#include "toolkit/progress.h"
#include "toolkit/rich_edit.h"
#include "toolkit/skin_model.h"
#include "toolkit/skin_package.h"
#include "toolkit/window_impl_base.h"
