// The site record: the container interfaces the control asks its host for,
// with answers that leave it no context menu, border, scroll bars or user
// interface of its own. The record lives as long as its object window and is
// freed with it, so its reference counts are fixed at 1.
#include "platform/win32/screen/browser_host_win32.h"

namespace platform::win32 {

// Declared ahead of the interface classes, each of which keeps a reference to the record that owns
// it.
struct BrowserSite;

namespace {

// The control's way in: the in-place site and the UI handler are reached through this
// QueryInterface.
class ClientSite final : public IOleClientSite {
 public:
  explicit ClientSite(BrowserSite& site) : site_(site) {}
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
  ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  HRESULT STDMETHODCALLTYPE SaveObject() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetMoniker(DWORD, DWORD, IMoniker**) override { return E_NOTIMPL; }
  // The control gets no container object.
  HRESULT STDMETHODCALLTYPE GetContainer(IOleContainer** container) override {
    *container = nullptr;
    return E_NOINTERFACE;
  }
  HRESULT STDMETHODCALLTYPE ShowObject() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE OnShowWindow(BOOL) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE RequestNewObjectLayout() override { return E_NOTIMPL; }

 private:
  BrowserSite& site_;
};

// The in-place frame is the object window itself; menus, borders and accelerators are refused,
// while status text, menu setting and active-object changes are accepted and ignored.
class InPlaceFrame final : public IOleInPlaceFrame {
 public:
  explicit InPlaceFrame(BrowserSite& site) : site_(site) {}
  // The frame is unreachable through QueryInterface: the control receives it only from
  // GetWindowContext.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void**) override { return E_NOTIMPL; }
  ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  HRESULT STDMETHODCALLTYPE GetWindow(HWND* window) override;
  HRESULT STDMETHODCALLTYPE ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetBorder(LPRECT) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE RequestBorderSpace(LPCBORDERWIDTHS) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetBorderSpace(LPCBORDERWIDTHS) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetActiveObject(IOleInPlaceActiveObject*, LPCOLESTR) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE InsertMenus(HMENU, LPOLEMENUGROUPWIDTHS) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetMenu(HMENU, HOLEMENU, HWND) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE RemoveMenus(HMENU) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetStatusText(LPCOLESTR) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE EnableModeless(BOOL) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE TranslateAccelerator(LPMSG, WORD) override { return E_NOTIMPL; }

 private:
  BrowserSite& site_;
};

// Lets the control activate in place and in UI mode without conditions and accepts each activation
// and deactivation.
class InPlaceSite final : public IOleInPlaceSite {
 public:
  explicit InPlaceSite(BrowserSite& site) : site_(site) {}
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
  ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  HRESULT STDMETHODCALLTYPE GetWindow(HWND* window) override;
  HRESULT STDMETHODCALLTYPE ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE CanInPlaceActivate() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE OnInPlaceActivate() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE OnUIActivate() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE GetWindowContext(IOleInPlaceFrame** frame, IOleInPlaceUIWindow** document,
                                             LPRECT position, LPRECT clip,
                                             LPOLEINPLACEFRAMEINFO info) override;
  // Scrolling and undo are refused; the UI handler turns the page's scroll bars off.
  HRESULT STDMETHODCALLTYPE Scroll(SIZE) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE OnUIDeactivate(BOOL) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE OnInPlaceDeactivate() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE DiscardUndoState() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE DeactivateAndUndo() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE OnPosRectChange(LPCRECT position) override;

 private:
  BrowserSite& site_;
};

// Found by the control when it asks the client site for IDocHostUIHandler.
class UiHandler final : public IDocHostUIHandler {
 public:
  explicit UiHandler(BrowserSite& site) : site_(site) {}
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
  ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  // Claims the menu as shown, so that the control shows none.
  HRESULT STDMETHODCALLTYPE ShowContextMenu(DWORD, POINT*, IUnknown*, IDispatch*) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE GetHostInfo(DOCHOSTUIINFO* info) override {
    // No inner or outer 3D border and no scroll bars; double clicks keep their default meaning.
    info->dwFlags = DOCHOSTUIFLAG_NO3DBORDER | DOCHOSTUIFLAG_NO3DOUTERBORDER | DOCHOSTUIFLAG_SCROLL_NO;
    info->dwDoubleClick = DOCHOSTUIDBLCLK_DEFAULT;
    return S_OK;
  }
  // S_OK: the host has shown its own user interface (none), so the control shows none.
  HRESULT STDMETHODCALLTYPE ShowUI(DWORD, IOleInPlaceActiveObject*, IOleCommandTarget*, IOleInPlaceFrame*,
                                   IOleInPlaceUIWindow*) override {
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE HideUI() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE UpdateUI() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE EnableModeless(BOOL) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE OnDocWindowActivate(BOOL) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE OnFrameWindowActivate(BOOL) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE ResizeBorder(LPCRECT, IOleInPlaceUIWindow*, BOOL) override { return S_OK; }
  // The control handles its keys itself; no option key, no drop target.
  HRESULT STDMETHODCALLTYPE TranslateAccelerator(LPMSG, const GUID*, DWORD) override { return S_FALSE; }
  HRESULT STDMETHODCALLTYPE GetOptionKeyPath(LPOLESTR*, DWORD) override { return S_FALSE; }
  HRESULT STDMETHODCALLTYPE GetDropTarget(IDropTarget*, IDropTarget**) override { return S_FALSE; }
  // No external object is handed to the page's script.
  HRESULT STDMETHODCALLTYPE GetExternal(IDispatch** external) override {
    *external = nullptr;
    return S_FALSE;
  }
  // S_FALSE with a null result: the address is used as given.
  HRESULT STDMETHODCALLTYPE TranslateUrl(DWORD, LPWSTR, LPWSTR* translated) override {
    *translated = nullptr;
    return S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE FilterDataObject(IDataObject*, IDataObject** filtered) override {
    *filtered = nullptr;
    return S_FALSE;
  }

 private:
  BrowserSite& site_;
};

}  // namespace

// Owns one instance of each interface class, each pointing back here; window is the object window,
// which serves as both the in-place window and the frame.
struct BrowserSite {
  explicit BrowserSite(HWND objectWindow)
      : clientSite(*this), inPlaceSite(*this), frame(*this), window(objectWindow), uiHandler(*this) {}
  ClientSite clientSite;
  InPlaceSite inPlaceSite;
  InPlaceFrame frame;
  HWND window;
  UiHandler uiHandler;
};

namespace {

// Hands out members of the record without counting: IUnknown and IOleClientSite give the client
// site, so the record has one identity, and the in-place site and UI handler follow; the frame and
// anything else are refused with a null pointer.
HRESULT ClientSite::QueryInterface(REFIID iid, void** out) {
  if (iid == IID_IUnknown || iid == IID_IOleClientSite) {
    *out = &site_.clientSite;
  } else if (iid == IID_IOleInPlaceSite) {
    *out = &site_.inPlaceSite;
  } else if (iid == IID_IDocHostUIHandler) {
    *out = &site_.uiHandler;
  } else {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  return S_OK;
}

HRESULT InPlaceSite::QueryInterface(REFIID iid, void** out) {
  // Delegates to the client site, so every interface of the record answers each query the same
  // way.
  return site_.clientSite.QueryInterface(iid, out);
}

HRESULT UiHandler::QueryInterface(REFIID iid, void** out) {
  return site_.clientSite.QueryInterface(iid, out);
}

// The frame names the same window as the in-place site and as hwndFrame in GetWindowContext.
HRESULT InPlaceFrame::GetWindow(HWND* window) {
  *window = site_.window;
  return S_OK;
}

HRESULT InPlaceSite::GetWindow(HWND* window) {
  *window = site_.window;
  return S_OK;
}

// Gives the control the frame, no separate document window, and the object window's client area as
// both position and clip; with no accelerator table the host has no keys of its own.
HRESULT InPlaceSite::GetWindowContext(IOleInPlaceFrame** frame, IOleInPlaceUIWindow** document,
                                      LPRECT position, LPRECT clip, LPOLEINPLACEFRAMEINFO info) {
  *frame = &site_.frame;
  *document = nullptr;
  ::GetClientRect(site_.window, position);
  ::GetClientRect(site_.window, clip);
  // The object window is an ordinary frame, not a multiple-document one.
  info->fMDIApp = FALSE;
  info->hwndFrame = site_.window;
  info->haccel = nullptr;
  info->cAccelEntries = 0;
  return S_OK;
}

// A requested position is granted unchanged, as both position and clip rectangle. Without a stored
// embedding or IOleInPlaceObject the request is acknowledged and ignored.
HRESULT InPlaceSite::OnPosRectChange(LPCRECT position) {
  IOleObject* object = EmbeddedObject(site_.window);
  IOleInPlaceObject* inPlace = nullptr;
  if (object &&
      SUCCEEDED(object->QueryInterface(IID_IOleInPlaceObject, reinterpret_cast<void**>(&inPlace)))) {
    inPlace->SetObjectRects(position, position);
    inPlace->Release();
  }
  return S_OK;
}

}  // namespace

// The deleter lets the header keep BrowserSite incomplete while BrowserSitePtr can still free it.
void BrowserSiteDeleter::operator()(BrowserSite* site) const { delete site; }

// The record is held by the window's Embedding and is freed when Remove deletes that record.
BrowserSitePtr CreateBrowserSite(HWND objectWindow) { return BrowserSitePtr(new BrowserSite(objectWindow)); }

IOleClientSite* ClientSiteOf(BrowserSite& site) { return &site.clientSite; }

}  // namespace platform::win32
