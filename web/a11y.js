// The page for everyone: a mirror of the program's menu for screen readers, a live region that
// says what a sighted visitor sees change, keys typed anywhere on the page for the program, and
// the window's scale on small screens and at large zoom.
'use strict';

window.wevoA11y = (function () {
  // A menu text as the program has it ("E&xit") as words and its mnemonic: {label: "Exit",
  // key: "X"}; "&&" is an ampersand.
  function parseText(text) {
    let label = '';
    let key = '';
    for (let i = 0; i < text.length; ++i) {
      if (text[i] === '&' && i + 1 < text.length) {
        ++i;
        if (text[i] !== '&' && !key) key = text[i].toUpperCase();
      }
      label += text[i];
    }
    return {label, key};
  }

  // The menu, as the program describes it (see update), mirrored inside `owner` (the canvas, as
  // its fallback content, which screen readers read and the screen does not show) as a
  // `menubar` of the bar's titles, each `menuitem` followed by its `menu` while it shows. The
  // owner's aria-activedescendant names what the program highlights. `live` is a polite live
  // region; what it says (announce) a sighted visitor sees: the menu opened and closed, a scene
  // begun and ended (frames keep coming after a choice, then stop), the program's end. Someone
  // else watches the frames: the mirror calls `listen('begin')` to hear when they begin and then
  // when they stop, `listen('end')` to hear when they stop (from now on), `listen(null)` to hear
  // no more, and is told with frames('begun') and frames('stopped'), once each a listen.
  function createMenuMirror(owner, live, listen = () => {}) {
    const bar = document.createElement('div');
    bar.setAttribute('role', 'menubar');
    bar.setAttribute('aria-label', 'Menu');
    owner.appendChild(bar);

    let last = null;      // the description shown
    let inUse = false;
    let scene = null;     // the name of the scene that plays
    let pending = null;   // what the menu closed with, until frames show it plays

    function announce(text) {
      // A change of the region's text is what screen readers say: the same words twice in a
      // row are said again only if they are set anew.
      live.textContent = '';
      live.textContent = text;
    }

    function item(description, id, shortcut) {
      const e = document.createElement('div');
      if (description.separator) {
        e.setAttribute('role', 'separator');
        return e;
      }
      const {label, key} = parseText(description.text);
      e.id = id;
      e.setAttribute('role', 'menuitem');
      e.textContent = label;
      if (key) e.setAttribute('aria-keyshortcuts', shortcut + key);
      if (description.greyed) e.setAttribute('aria-disabled', 'true');
      return e;
    }

    function render(d) {
      bar.replaceChildren();
      d.bar.forEach((title, t) => {
        const group = document.createElement('div');
        group.setAttribute('role', 'none');
        const e = item(title, 'wevo-menu-' + t, 'Alt+');
        group.appendChild(e);
        if (!title.separator) {
          e.setAttribute('aria-haspopup', 'menu');
          e.setAttribute('aria-expanded', String(d.selected === t && d.open));
        }
        if (d.selected === t && d.open) {
          const menu = document.createElement('div');
          menu.setAttribute('role', 'menu');
          menu.setAttribute('aria-labelledby', e.id);
          d.items.forEach((it, i) => menu.appendChild(item(it, `wevo-menu-${t}-${i}`, '')));
          group.appendChild(menu);
        }
        bar.appendChild(group);
      });
      const active = d.selected < 0 ? null :
          d.open && d.highlighted >= 0 ? `wevo-menu-${d.selected}-${d.highlighted}` :
          'wevo-menu-' + d.selected;
      if (active) {
        owner.setAttribute('aria-activedescendant', active);
      } else {
        owner.removeAttribute('aria-activedescendant');
      }
    }

    function titleOf(d) {
      const t = d.bar[d.selected];
      return t ? parseText(t.text).label : '';
    }

    // What the program's menu shows: {bar: [ITEM], selected, open, items: [ITEM], highlighted,
    // chosen}, ITEM {text, greyed, separator}; null once the program's window has gone.
    function update(d) {
      if (!d) {
        bar.replaceChildren();
        owner.removeAttribute('aria-activedescendant');
        last = null;
        inUse = false;
        scene = pending = null;
        listen(null);
        return;
      }
      const was = last || {selected: -1, open: false};
      render(d);
      last = d;
      inUse = d.selected >= 0;
      if (inUse) {
        // The menu draws, and the scene stands still.
        if (was.selected < 0 && (scene || pending)) listen(null);
        if (d.open && (!was.open || was.selected !== d.selected)) {
          announce(titleOf(d) + ' menu opened.');
        } else if (!d.open && was.open) {
          announce(titleOf(was) + ' menu closed.');
        } else if (was.selected < 0) {
          announce('Menu bar: ' + titleOf(d) + '.');
        }
      } else if (was.selected >= 0) {
        if (d.chosen) {
          announce('Menu closed; ' + parseText(d.chosen).label + ' chosen.');
          if (!scene) pending = parseText(d.chosen).label;
        } else {
          announce('Menu closed.');
        }
        // A scene has ended when no frame has come for a while, the menu being closed.
        if (scene) {
          listen('end');
        } else if (pending) {
          listen('begin');
        }
      }
    }

    // What the frames did since the last listen: 'begun' or 'stopped'.
    function frames(what) {
      if (inUse) return;  // the menu draws
      if (what === 'begun' && pending) {
        scene = pending;
        pending = null;
        announce(scene + ' has begun.');
      } else if (what === 'stopped' && scene) {
        announce(scene + ' has ended.');
        scene = null;
      }
    }

    return {update, frames, announce};
  }

  // Keys typed while the page has the focus and nothing on it takes them (the body has it, as
  // after a click on the text) go to the program: the canvas takes the focus and gets the key.
  // Tab still moves the focus.
  function sendStrayKeys(canvas, shown) {
    document.addEventListener('keydown', (event) => {
      const focused = document.activeElement;
      if (event.defaultPrevented || event.key === 'Tab' || !shown() ||
          (focused && focused !== document.body && focused !== document.documentElement)) {
        return;
      }
      canvas.focus({preventScroll: true});
      if (!canvas.dispatchEvent(new KeyboardEvent(event.type, event))) event.preventDefault();
    });
  }

  // How many CSS pixels a content pixel takes for a window `width` content pixels wide with
  // `room` CSS pixels for it: on a screen of two or more device pixels a CSS pixel, the largest
  // whole number of device pixels that fits, so that every content pixel is a crisp square;
  // else one CSS pixel; and where not even that fits, the width that fits.
  function canvasScale(ratio, width, room) {
    let scale = 1;
    if (ratio >= 2) {
      let device = Math.floor(ratio);
      while (device > 1 && width * device / ratio > room) --device;
      scale = device / ratio;
    }
    return width * scale > room ? Math.max(room, 1) / width : scale;
  }

  return {createMenuMirror, sendStrayKeys, canvasScale, parseText};
})();
