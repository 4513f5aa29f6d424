// What the page tells its owner: the control's events (a document complete,
// a new window) and the view's changes, as two small COM sinks owned by the
// browser (fixed reference counts; disconnected before they go).
#pragma once

#include <windows.h>
// after windows.h
#include <exdisp.h>
#include <ole2.h>

#include <functional>
#include <string>

namespace platform::win32 {

struct BrowserEventHandlers {
  // The top document of `browser` is complete.
  std::function<void()> documentComplete;
  // The view changed.
  std::function<void()> viewChanged;
};

class BrowserEvents final : public IDispatch, public IAdviseSink {
 public:
  explicit BrowserEvents(BrowserEventHandlers handlers) : handlers_(std::move(handlers)) {}
  ~BrowserEvents();

  // Listens to the control's events and, where it offers them, its view's
  // changes; false when the view does not tell (the owner then looks itself).
  bool Connect(IOleObject* object);
  void Disconnect();

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
  ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
    *count = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* parameters, VARIANT*,
                                   EXCEPINFO*, UINT*) override;

  void STDMETHODCALLTYPE OnDataChange(FORMATETC*, STGMEDIUM*) override {}
  void STDMETHODCALLTYPE OnViewChange(DWORD, LONG) override {
    if (handlers_.viewChanged) handlers_.viewChanged();
  }
  void STDMETHODCALLTYPE OnRename(IMoniker*) override {}
  void STDMETHODCALLTYPE OnSave() override {}
  void STDMETHODCALLTYPE OnClose() override {}

 private:
  BrowserEventHandlers handlers_;
  IConnectionPoint* point_ = nullptr;
  DWORD cookie_ = 0;
  IViewObject* view_ = nullptr;
  IUnknown* top_ = nullptr;  // the control, to tell its document from a frame's
};

// A new window of a page goes to the desktop's browser, for web addresses
// only: a page is remote content, and the desktop would start whatever
// handler another scheme names.
bool MayOpenInDesktopBrowser(const std::wstring& url);

}  // namespace platform::win32
