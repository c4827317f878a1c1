// The page around Wevo: it plays the window manager for the program's one window (caption
// with icon and title, the close button, the canvas with the window's content), starts the
// program, and says when it has ended.
'use strict';

(function () {
  const win = document.getElementById('wevo-window');
  const canvas = document.getElementById('wevo-canvas');
  const title = document.getElementById('wevo-title');
  const icon = document.getElementById('wevo-icon');
  const favicon = document.getElementById('wevo-favicon');
  const ended = document.getElementById('wevo-ended');
  const restart = document.getElementById('wevo-restart');
  const status = document.getElementById('wevo-status');
  const context = canvas.getContext('2d', {alpha: false});
  const kFont = '12px "DejaVu Sans"';
  // Screen readers' view of the menu and the changes a sighted visitor sees (a11y.js).
  const mirror = wevoA11y.createMenuMirror(canvas, document.getElementById('wevo-news'));

  // On screens of two or more device pixels per CSS pixel the canvas is enlarged by the
  // largest whole number that fits, so that every content pixel is a crisp square; on a screen
  // too narrow for it, it is made smaller (a11y.js). The caption keeps in proportion.
  function fit() {
    const ratio = window.devicePixelRatio || 1;
    const desktop = getComputedStyle(document.getElementById('wevo-desktop'));
    const room = document.documentElement.clientWidth - parseFloat(desktop.paddingLeft) -
                 parseFloat(desktop.paddingRight) - 2;  // the window's border
    const scale = wevoA11y.canvasScale(ratio, canvas.width, room);
    canvas.style.width = canvas.width * scale + 'px';
    canvas.style.height = canvas.height * scale + 'px';
    win.style.setProperty('--wevo-scale', scale);
  }
  function watchRatio() {
    const query = matchMedia('(resolution: ' + (window.devicePixelRatio || 1) + 'dppx)');
    query.addEventListener('change', () => { fit(); watchRatio(); }, {once: true});
  }
  watchRatio();
  fit();
  addEventListener('resize', fit);

  // The calendar time that seeds Free Move: ?time=SECONDS, whole seconds since 1970.
  function programArguments() {
    const value = new URLSearchParams(location.search).get('time');
    if (value === null) return [];
    if (!/^[0-9]{1,15}$/.test(value)) {
      status.textContent = '?time= wants whole seconds since 1970; using the clock instead.';
      return [];
    }
    return ['--time', value];
  }

  let icons = [];
  let firstPresent = true;

  // What the program's display (its web backend) asks of the window manager.
  const page = {
    window(width, height) {
      canvas.width = width;
      canvas.height = height;
      fit();
    },
    show(visible) {
      win.hidden = !visible;
    },
    title(text) {
      title.textContent = text;
      document.title = text;
    },
    // The icon's images arrive one by one; the last completes the set.
    icon(rgba, width, height, last) {
      icons.push({rgba, width, height});
      if (!last) return;
      const want = 16 * (window.devicePixelRatio || 1);
      const caption = icons.reduce((best, i) =>
        Math.abs(i.width - want) < Math.abs(best.width - want) ? i : best);
      const largest = icons.reduce((best, i) => (i.width > best.width ? i : best));
      icon.src = dataUrl(caption);
      favicon.href = dataUrl(largest);
      icons = [];
    },
    // A changed part of a present.
    put(rgba, x, y, width, height) {
      const pixels = new Uint8ClampedArray(rgba.buffer, rgba.byteOffset, rgba.length);
      context.putImageData(new ImageData(pixels, width, height), x, y);
    },
    // A present of this area is complete (its changed parts put), changed or not.
    presented(x, y, width, height) {
      if (firstPresent) {
        firstPresent = false;
        performance.mark('wevo-first-present');
      }
      mirror.presented();
      // The page's tests and benchmark listen here for the frames.
      if (window.wevoPresented) window.wevoPresented(x, y, width, height);
    },
    // Content coordinates of a point on the page.
    point(clientX, clientY) {
      const r = canvas.getBoundingClientRect();
      return [Math.floor((clientX - r.left) * canvas.width / r.width),
              Math.floor((clientY - r.top) * canvas.height / r.height)];
    },
    focus() {
      canvas.focus({preventScroll: true});
    },
    // What the program's menu shows, for the mirror.
    menu(description) {
      mirror.update(description);
    },
  };

  function dataUrl(image) {
    const c = document.createElement('canvas');
    c.width = image.width;
    c.height = image.height;
    const pixels = new Uint8ClampedArray(image.rgba.buffer, image.rgba.byteOffset,
                                         image.rgba.length);
    c.getContext('2d').putImageData(new ImageData(pixels, image.width, image.height), 0, 0);
    return c.toDataURL('image/png');
  }

  function stop(code) {
    win.hidden = true;
    ended.hidden = false;
    status.textContent = code ? 'Wevo ended with status ' + code + '.' : '';
    document.title = 'Wevo has ended';
    restart.focus();
    mirror.update(null);
    mirror.announce('Wevo has ended. The button "Start Wevo again" starts it anew.');
  }

  async function start() {
    ended.hidden = true;
    firstPresent = true;
    if (typeof WebAssembly !== 'object') {
      status.textContent = 'This browser cannot run Wevo, for it has no WebAssembly.';
      return;
    }
    status.textContent = 'Loading Wevo\u2026';
    const args = programArguments();
    const failed = (error) => { status.textContent = 'Wevo could not start: ' + error; };
    try {
      // The font and the program load side by side; the program starts once both are here,
      // for its menu measures its text with the font.
      const font = document.fonts.load(kFont);
      await createWevo({
        page,
        arguments: args,
        onExit: stop,
        print: (text) => console.log(text),
        printErr: (text) => console.error(text),
        preRun: [(module) => {
          module.addRunDependency('font');
          font.then(() => module.removeRunDependency('font'), failed);
        }],
        // The module that index.html began to compile, where it did.
        instantiateWasm: window.wevoModule && ((imports, receive) => {
          window.wevoModule.then((module) => WebAssembly.instantiate(module, imports))
            .then((instance) => receive(instance))
            .catch(failed);
          return {};
        }),
      });
      if (status.textContent === 'Loading Wevo\u2026') status.textContent = '';
    } catch (error) {
      failed(error);
    }
  }

  canvas.addEventListener('contextmenu', (event) => event.preventDefault());
  wevoA11y.sendStrayKeys(canvas, () => !win.hidden);
  restart.addEventListener('click', start);
  start();
})();
