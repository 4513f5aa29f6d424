/*
 * Implements the page's event sink. Connect hooks one BrowserEvents object to the control's
 * DWebBrowserEvents2 connection point and to its view's advise sink, and Disconnect undoes each
 * hook. Invoke reports the top document's completion and turns a new-window request into a
 * cancelled one whose address may go to the desktop's browser.
 */
#include "platform/win32/screen/browser_events_win32.h"

#include <exdispid.h>
#include <ocidl.h>

#include <cstdio>
#include <cwctype>

#include "platform/shell.h"
#include "platform/text.h"

namespace platform::win32 {
namespace {

// Addresses that are not web addresses are logged and dropped; a failed ShellOpen is only logged.
void OpenElsewhere(const std::wstring& url) {
  const std::string text = text::Utf16ToAnsi(std::u16string(url.begin(), url.end()));
  if (!MayOpenInDesktopBrowser(url)) {
    std::fprintf(stderr, "browser: the page's new window %s is not opened (not a web address)\n",
                 text.c_str());
    return;
  }
  if (!ShellOpen(text))
    std::fprintf(stderr, "browser: cannot open %s in the desktop's browser\n", text.c_str());
}

// A dispatch call passes its arguments last first.
VARIANT* Argument(DISPPARAMS* parameters, UINT fromLast) {
  // Null when the call carries fewer arguments than asked for, so a malformed call is skipped
  // rather than read past its array.
  if (!parameters || fromLast >= parameters->cArgs) return nullptr;
  return &parameters->rgvarg[fromLast];
}

}  // namespace

bool MayOpenInDesktopBrowser(const std::wstring& url) {
  std::wstring lower;
  for (wchar_t c : url) lower += static_cast<wchar_t>(std::towlower(c));
  for (const wchar_t* scheme : {L"http://", L"https://"}) {
    const std::wstring prefix(scheme);
    // A host must follow.
    if (lower.size() > prefix.size() && lower.compare(0, prefix.size(), prefix) == 0 &&
        lower[prefix.size()] != L'/')
      return true;
  }
  return false;
}

BrowserEvents::~BrowserEvents() { Disconnect(); }

bool BrowserEvents::Connect(IOleObject* object) {
  // The control's own IUnknown, which Invoke compares against to tell documents apart; Disconnect
  // releases it.
  object->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&top_));
  IConnectionPointContainer* container = nullptr;
  if (SUCCEEDED(
          object->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&container)))) {
    // When Advise fails the point is dropped, so that Disconnect never unadvises a cookie it was
    // not given.
    if (SUCCEEDED(container->FindConnectionPoint(DIID_DWebBrowserEvents2, &point_)) &&
        FAILED(point_->Advise(static_cast<IDispatch*>(this), &cookie_))) {
      point_->Release();
      point_ = nullptr;
    }
    container->Release();
  }
  if (SUCCEEDED(object->QueryInterface(IID_IViewObject, reinterpret_cast<void**>(&view_))) &&
      FAILED(view_->SetAdvise(DVASPECT_CONTENT, 0, static_cast<IAdviseSink*>(this)))) {
    view_->Release();
    view_ = nullptr;
  }
  // Only the view sink decides the result; a control whose events could not be hooked still
  // returns true.
  return view_ != nullptr;
}

void BrowserEvents::Disconnect() {
  if (point_) {
    point_->Unadvise(cookie_);
    point_->Release();
    point_ = nullptr;
  }
  if (view_) {
    view_->SetAdvise(DVASPECT_CONTENT, 0, nullptr);
    view_->Release();
    view_ = nullptr;
  }
  if (top_) {
    top_->Release();
    top_ = nullptr;
  }
}

HRESULT BrowserEvents::QueryInterface(REFIID iid, void** out) {
  // Both sinks are this one object, so each accepted interface is a cast of this, handed out
  // without counting.
  if (iid == IID_IUnknown || iid == IID_IDispatch || iid == DIID_DWebBrowserEvents2) {
    *out = static_cast<IDispatch*>(this);
  } else if (iid == IID_IAdviseSink) {
    *out = static_cast<IAdviseSink*>(this);
  } else {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  return S_OK;
}

HRESULT BrowserEvents::Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* parameters, VARIANT*, EXCEPINFO*,
                              UINT*) {
  switch (id) {
    case DISPID_DOCUMENTCOMPLETE: {
      // Frames complete too; only the top document's completion counts.
      VARIANT* which = Argument(parameters, 1);
      IUnknown* document = nullptr;
      // One from last is the first parameter, the object whose document completed; comparing
      // IUnknown pointers tells the control itself from a frame.
      if (which && V_VT(which) == VT_DISPATCH && V_DISPATCH(which) &&
          SUCCEEDED(V_DISPATCH(which)->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&document)))) {
        const bool top = document == top_;
        document->Release();
        if (top && handlers_.documentComplete) handlers_.documentComplete();
      }
      return S_OK;
    }
    case DISPID_NEWWINDOW3: {
      // (ppDisp, Cancel, dwFlags, bstrUrlContext, bstrUrl)
      VARIANT* cancel = Argument(parameters, 3);
      VARIANT* url = Argument(parameters, 0);
      // Cancelling comes first, so the control never opens its own window, whether or not the
      // address is opened elsewhere.
      if (cancel && V_VT(cancel) == (VT_BYREF | VT_BOOL)) *V_BOOLREF(cancel) = VARIANT_TRUE;
      if (url && V_VT(url) == VT_BSTR && V_BSTR(url)) OpenElsewhere(V_BSTR(url));
      return S_OK;
    }
    // NewWindow2 carries no address; NewWindow3, which the control fires
    // with it, is the one that cancels and opens.
    default:
      return DISP_E_MEMBERNOTFOUND;
  }
}

}  // namespace platform::win32
