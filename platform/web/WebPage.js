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

mergeInto(LibraryManager.library, {
  $Page: {},
  $Page__postset: `
    Page.elements = new Map(); // address of a window or button -> its element
    Page.boxes = [];           // messages waiting for the box, in order
    Page.putTime = 0;          // milliseconds spent putting pixels in the current tick
    Page.status = globalThis.tamborel = { events: 0, clicks: 0, ticks: 0, tickTimes: [], putTimes: [], boxes: 0 };
    Page.keep = (list, value) => { list.push(value); if (list.length > 1000) list.shift(); };
    // Runs one C++ handler, as the event loop of a desktop system would.
    Page.dispatch = (handler) => { handler(); Page.status.events++; };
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

  WebExecutablePath__deps: ['$Page'],
  WebExecutablePath: function(buffer, size) {
    // The program is its script (WebPre.js). Returns the name's length in
    // bytes: when that is not below size, the name was cut short.
    stringToUTF8(thisProgram, buffer, size);
    return lengthBytesUTF8(thisProgram);
  },

  // A window frame: a caption bar above a client area that holds the canvas.
  WebCreateForm__deps: ['$Page'],
  WebCreateForm: function(form, caption, colour, clientWidth, clientHeight, border, captionHeight) {
    const frame = document.createElement('div');
    frame.className = 'form';
    frame.style.borderWidth = border + 'px';
    frame.style.background = Page.colour(colour);
    frame.style.width = (clientWidth + 2 * border) + 'px';
    frame.style.height = (clientHeight + captionHeight + 2 * border) + 'px';
    const bar = document.createElement('div');
    bar.className = 'caption';
    bar.style.height = captionHeight + 'px';
    bar.style.lineHeight = captionHeight + 'px';
    bar.textContent = UTF8ToString(caption);
    const client = document.createElement('div');
    client.className = 'client';
    client.style.width = clientWidth + 'px';
    client.style.height = clientHeight + 'px';
    const canvas = document.createElement('canvas');
    canvas.id = 'client';
    canvas.width = clientWidth;
    canvas.height = clientHeight;
    canvas.style.width = clientWidth + 'px';
    canvas.style.height = clientHeight + 'px';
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
    document.getElementById('screen').appendChild(frame);
    document.title = bar.textContent;
    Page.elements.set(form, { frame, client, context: canvas.getContext('2d', { alpha: false }) });
  },

  WebDestroyForm__deps: ['$Page'],
  WebDestroyForm: function(form) {
    Page.elements.get(form).frame.remove();
    Page.elements.delete(form);
  },

  WebShowForm__deps: ['$Page'],
  WebShowForm: function(form) {
    Page.elements.get(form).frame.hidden = false;
  },

  // Puts the form's Width x Height RGBA pixels, at address pixels, on its canvas.
  WebPutPixels__deps: ['$Page'],
  WebPutPixels: function(form, pixels, width, height) {
    const start = performance.now();
    const view = new Uint8ClampedArray(HEAPU8.buffer, pixels, width * height * 4);
    Page.elements.get(form).context.putImageData(new ImageData(view, width, height), 0, 0);
    Page.putTime += performance.now() - start;
  },

  WebAddButton__deps: ['$Page'],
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
  },

  WebRemoveButton__deps: ['$Page'],
  WebRemoveButton: function(button) {
    Page.elements.get(button).remove();
    Page.elements.delete(button);
  },

  WebSetBounds__deps: ['$Page'],
  WebSetBounds: function(button, left, top, width, height) {
    const style = Page.elements.get(button).style;
    style.left = left + 'px';
    style.top = top + 'px';
    style.width = width + 'px';
    style.height = height + 'px';
  },

  WebSetCaption__deps: ['$Page'],
  WebSetCaption: function(button, caption) {
    Page.elements.get(button).textContent = UTF8ToString(caption);
  },

  // The page's @font-face rules say which file each face name stands for.
  WebSetFont__deps: ['$Page'],
  WebSetFont: function(button, name, pixelHeight, bold) {
    const style = Page.elements.get(button).style;
    style.fontFamily = JSON.stringify(UTF8ToString(name)) + ', sans-serif';
    style.fontSize = pixelHeight + 'px';
    style.fontWeight = bold ? 'bold' : 'normal';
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
  WebShowMessageBox__deps: ['$Page'],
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
