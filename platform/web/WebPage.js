// The page's side of the web backend: the form's window, its canvas and
// buttons as HTML elements, the timers, and the message box. The C++ side
// (WebPage.h declares these functions) names windows, buttons and timers by
// their addresses in wasm memory; the page keeps the element of each.
//
// Events come back into C++ through the functions it exports: _WebClick,
// _WebTick and _WebShowPending. Each runs one handler to completion.
//
// window.tamborel tells tests and measurements what the page has done:
//   events     handlers run (clicks and ticks)
//   clicks     button clicks handled (by mouse or key)
//   ticks      timer ticks run
//   tickTimes  milliseconds of each recent tick, the put included
//   putTimes   milliseconds of each recent tick's putImageData
//   boxes      message boxes shown so far
//   layout     the screen the windows were last sized for: { ratio, width, k },
//              devicePixelRatio, the page's width in CSS pixels, and the
//              device pixels a side of each canvas pixel takes
//
// The C++ side gives sizes and places in design pixels, the canvas's own;
// the page shows each as a k x k block of device pixels (Page.fit).

// The runtime's string functions each function below uses: library functions
// that must be named as its dependencies in newer Emscripten, built into
// every program (no library entry to name) in older ones.
const StringDeps = ['$UTF8ToString', '$stringToUTF8', '$lengthBytesUTF8'].filter(
  (name) => name in LibraryManager.library);

mergeInto(LibraryManager.library, {
  $Page: {},
  $Page__postset: `
    Page.elements = new Map(); // address of a window or button -> its element
    Page.boxes = [];           // messages waiting for the box, in order
    Page.putTime = 0;          // milliseconds spent putting pixels in the current tick
    Page.status = globalThis.tamborel = { events: 0, clicks: 0, ticks: 0, tickTimes: [], putTimes: [], boxes: 0, layout: null };
    Page.forms = new Set();      // the records of the windows, to size again when the screen changes
    Page.design = new WeakMap(); // a button's element -> its bounds and font height, in design pixels
    Page.k = 1;                  // device pixels a side of each design pixel takes
    Page.keep = (list, value) => { list.push(value); if (list.length > 1000) list.shift(); };
    // Runs one C++ handler, as the event loop of a desktop system would.
    Page.dispatch = (handler) => { handler(); Page.status.events++; };
    // A length of the windows' layer (#device), laid out in device pixels.
    Page.px = (designPixels) => designPixels * Page.k + 'px';
    // Sizes every window and its buttons for the screen. Each design pixel
    // becomes a block of k x k device pixels: k whole, so the canvas's pixels
    // stay sharp and its dashes even. k is the largest, up to the screen's own
    // ratio (rounded, at least 1), at which the widest window fits the page's
    // width; where even k = 1 does not, the page scrolls sideways.
    //
    // The windows are laid out in device pixels, in #device, which is scaled
    // down by the ratio into #screen, at the page's top left corner: so every
    // edge falls on a device pixel's, which CSS pixel lengths (kept to 1/64
    // of a CSS pixel, snapped as the browser sees fit) cannot promise.
    Page.fit = () => {
      const ratio = devicePixelRatio;
      const width = document.body.clientWidth; // the page's, less any scroll bar's gutter
      const widest = Math.max(0, ...[...Page.forms].map((form) => form.design.width));
      let k = Math.max(1, Math.round(ratio));
      while (k > 1 && (widest * k) / ratio > width) k--;
      Page.k = k;
      const margin = Math.max(0, Math.floor(Math.min(16 * ratio, (width * ratio - widest * k) / 2)));
      const screen = document.getElementById('screen');
      const device = document.getElementById('device');
      device.style.padding = margin + 'px';
      device.style.transform = 'scale(' + 1 / ratio + ')';
      for (const form of Page.forms) Page.layOut(form);
      for (const button of document.querySelectorAll('.form button')) Page.place(button);
      screen.style.width = (widest * k + 2 * margin) / ratio + 'px';
      screen.style.height = device.offsetHeight / ratio + 'px';
      Page.status.layout = { ratio: ratio, width: width, k: k };
    };
    Page.layOut = (form) => {
      const design = form.design;
      form.frame.style.borderWidth = Page.px(design.border);
      form.frame.style.width = Page.px(design.width);
      form.frame.style.height = Page.px(design.height);
      form.bar.style.height = form.bar.style.lineHeight = Page.px(design.captionHeight);
      form.bar.style.fontSize = Page.px(13);
      form.bar.style.paddingInline = Page.px(6);
      form.client.style.width = form.canvas.style.width = Page.px(form.canvas.width);
      form.client.style.height = form.canvas.style.height = Page.px(form.canvas.height);
    };
    // (No destructuring here: this Emscripten's optimiser drops a
    // destructuring whose names are used only as property values.)
    Page.place = (button) => {
      const design = Page.design.get(button);
      if (!design) return;
      const style = button.style;
      style.left = Page.px(design.left);
      style.top = Page.px(design.top);
      style.width = Page.px(design.width);
      style.height = Page.px(design.height);
      style.borderWidth = Page.px(2);
      style.fontSize = Page.px(design.fontHeight);
    };
    // Again at every change of the page's size or of the device pixel ratio
    // (browser zoom, another monitor): a ratio change need not resize the page.
    Page.watchScreen = () => {
      if (Page.watching) return;
      Page.watching = true;
      addEventListener('resize', Page.fit);
      const watchRatio = () => {
        matchMedia('(resolution: ' + devicePixelRatio + 'dppx)').addEventListener('change', () => {
          Page.fit();
          watchRatio();
        }, { once: true });
      };
      watchRatio();
    };
    Page.colour = (c) => 'rgb(' + (c & 255) + ',' + ((c >> 8) & 255) + ',' + ((c >> 16) & 255) + ')';
    // The next message box, when none is open.
    Page.showNextBox = () => {
      const box = document.getElementById('message-box');
      if (box.open || Page.boxes.length === 0) return;
      const { title, message } = Page.boxes.shift();
      if (!Page.returnFocus) Page.returnFocus = document.activeElement;
      box.querySelector('.caption').textContent = title;
      box.querySelector('.message').textContent = message;
      box.showModal();
      box.querySelector('button').focus();
      Page.status.boxes++;
    };
  `,

  WebExecutablePath__deps: ['$Page', ...StringDeps],
  WebExecutablePath: function(buffer, size) {
    // The program is its script (WebPre.js). Returns the name's length in
    // bytes: when that is not below size, the name was cut short.
    stringToUTF8(thisProgram, buffer, size);
    return lengthBytesUTF8(thisProgram);
  },

  // A window frame: a caption bar above a client area that holds the canvas.
  // To a screen reader the caption is the page's heading, and the canvas a
  // picture, named by the caption until a picture's hint names it
  // (WebDescribePicture).
  WebCreateForm__deps: ['$Page', ...StringDeps],
  WebCreateForm: function(form, caption, colour, clientWidth, clientHeight, border, captionHeight) {
    const frame = document.createElement('div');
    frame.className = 'form';
    frame.style.background = Page.colour(colour);
    const bar = document.createElement('h1');
    bar.className = 'caption';
    bar.textContent = UTF8ToString(caption);
    const client = document.createElement('div');
    client.className = 'client';
    const canvas = document.createElement('canvas');
    canvas.id = 'client';
    canvas.width = clientWidth;
    canvas.height = clientHeight;
    canvas.setAttribute('role', 'img');
    canvas.setAttribute('aria-label', bar.textContent);
    client.appendChild(canvas);
    // Tab and Shift+Tab go round the form's buttons, as in a desktop window,
    // instead of leaving for the browser's own controls.
    client.addEventListener('keydown', (event) => {
      if (event.key !== 'Tab' || event.altKey || event.ctrlKey || event.metaKey) return;
      const order = [...client.querySelectorAll('button')].filter((b) => b.tabIndex >= 0);
      if (order.length === 0) return;
      event.preventDefault();
      const at = order.indexOf(document.activeElement);
      const step = event.shiftKey ? -1 : 1;
      order[(at + step + order.length) % order.length].focus();
    });
    frame.append(bar, client);
    frame.hidden = true;
    document.getElementById('device').appendChild(frame);
    document.title = bar.textContent;
    const design = {
      width: clientWidth + 2 * border, height: clientHeight + captionHeight + 2 * border,
      border: border, captionHeight: captionHeight,
    };
    const record = {
      frame: frame, bar: bar, client: client, canvas: canvas, design: design,
      context: canvas.getContext('2d', { alpha: false }),
    };
    Page.elements.set(form, record);
    Page.watchScreen();
    Page.forms.add(record);
    Page.fit();
  },

  WebDestroyForm__deps: ['$Page'],
  WebDestroyForm: function(form) {
    Page.forms.delete(Page.elements.get(form));
    Page.elements.get(form).frame.remove();
    Page.elements.delete(form);
    Page.fit();
  },

  WebShowForm__deps: ['$Page'],
  WebShowForm: function(form) {
    Page.elements.get(form).frame.hidden = false;
    Page.fit();
  },

  // Puts the form's Width x Height RGBA pixels, at address pixels, on its canvas.
  WebPutPixels__deps: ['$Page'],
  WebPutPixels: function(form, pixels, width, height) {
    const start = performance.now();
    const view = new Uint8ClampedArray(HEAPU8.buffer, pixels, width * height * 4);
    Page.elements.get(form).context.putImageData(new ImageData(view, width, height), 0, 0);
    Page.putTime += performance.now() - start;
  },

  WebDescribePicture__deps: ['$Page', ...StringDeps],
  WebDescribePicture: function(form, hint) {
    Page.elements.get(form).canvas.setAttribute('aria-label', UTF8ToString(hint));
  },

  WebAddButton__deps: ['$Page', ...StringDeps],
  WebAddButton: function(form, button, id, caption) {
    const element = document.createElement('button');
    element.type = 'button';
    element.id = UTF8ToString(id);
    element.textContent = UTF8ToString(caption);
    element.addEventListener('click', () => {
      Page.dispatch(() => _WebClick(button));
      Page.status.clicks++;
    });
    Page.elements.get(form).client.appendChild(element);
    Page.elements.set(button, element);
    Page.design.set(element, { left: 0, top: 0, width: 0, height: 0, fontHeight: 13 });
  },

  WebRemoveButton__deps: ['$Page'],
  WebRemoveButton: function(button) {
    Page.elements.get(button).remove();
    Page.elements.delete(button);
  },

  WebSetBounds__deps: ['$Page'],
  WebSetBounds: function(button, left, top, width, height) {
    const element = Page.elements.get(button);
    // Written out: this Emscripten renames parameters, but not in shorthand properties.
    Object.assign(Page.design.get(element), { left: left, top: top, width: width, height: height });
    Page.place(element);
  },

  WebSetCaption__deps: ['$Page', ...StringDeps],
  WebSetCaption: function(button, caption) {
    Page.elements.get(button).textContent = UTF8ToString(caption);
  },

  // The page's @font-face rules say which file each face name stands for.
  WebSetFont__deps: ['$Page', ...StringDeps],
  WebSetFont: function(button, name, pixelHeight, bold) {
    const element = Page.elements.get(button);
    element.style.fontFamily = JSON.stringify(UTF8ToString(name)) + ', sans-serif';
    element.style.fontWeight = bold ? 'bold' : 'normal';
    Page.design.get(element).fontHeight = pixelHeight;
    Page.place(element);
  },

  // Moves the button after its siblings: the page's tab order is the
  // elements' order. An unfocusable button is left out of it.
  WebPlaceInTabOrder__deps: ['$Page'],
  WebPlaceInTabOrder: function(button, focusable) {
    const element = Page.elements.get(button);
    element.tabIndex = focusable ? 0 : -1;
    element.parentNode.appendChild(element);
  },

  WebFocus__deps: ['$Page'],
  WebFocus: function(button) {
    Page.elements.get(button).focus();
  },

  // Ticks every interval until stopped; each tick is timed, the put within it too.
  WebStartTimer__deps: ['$Page'],
  WebStartTimer: function(timer, milliseconds) {
    return setInterval(() => {
      Page.putTime = 0;
      const start = performance.now();
      Page.dispatch(() => _WebTick(timer));
      Page.keep(Page.status.tickTimes, performance.now() - start);
      Page.keep(Page.status.putTimes, Page.putTime);
      Page.status.ticks++;
    }, milliseconds);
  },

  WebStopTimer: function(id) {
    clearInterval(id);
  },

  WebShowPendingLater__deps: ['$Page'],
  WebShowPendingLater: function() {
    setTimeout(() => _WebShowPending());
  },

  // Queues a box; false when the page has none to show it in.
  WebShowMessageBox__deps: ['$Page', ...StringDeps],
  WebShowMessageBox: function(title, message) {
    const box = document.getElementById('message-box');
    if (!box) return 0;
    if (!box.dataset.ready) {
      box.dataset.ready = 'yes';
      box.querySelector('button').addEventListener('click', () => box.close());
      box.addEventListener('close', () => {
        if (Page.boxes.length > 0) return Page.showNextBox();
        const focus = Page.returnFocus;
        Page.returnFocus = null;
        if (focus && focus.isConnected) focus.focus();
      });
    }
    Page.boxes.push({ title: UTF8ToString(title), message: UTF8ToString(message) });
    Page.showNextBox();
    return 1;
  },
});
