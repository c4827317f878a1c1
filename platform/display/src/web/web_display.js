// The web display's JavaScript half: the wait that yields to the browser, and the calls that
// reach the page's window (Module.page, given by the page when it starts the module).
mergeInto(LibraryManager.library, {
  // One wait at a time: the program has one thread. Browsers hold a timer to at least 4 ms
  // once timers set from timers' callbacks nest five deep, and the program resumes from a
  // timer's callback after most waits. So a wait sets its timer directly while the chain is
  // short, and otherwise first sends a message to ourselves and sets the timer from that
  // message's handler, where the chain starts anew: a wait of 1 ms lasts about 1 ms. Input ends
  // a wait early (wevo_web_wake), also through a message, so that the program never resumes
  // inside an event handler.
  $WevoWait: {
    channel: null,
    resume: null,     // the pending wait's way back into the program
    timeout: -1,
    timer: 0,
    woken: false,
    nesting: 0,       // how deep the running task is in a chain of timers
    timerNesting: 0,  // the same for the pending timer's callback
    start: function() {
      WevoWait.channel = new MessageChannel();
      WevoWait.channel.port1.onmessage = WevoWait.onMessage;
    },
    stop: function() {
      clearTimeout(WevoWait.timer);
      WevoWait.timer = 0;
      WevoWait.resume = null;
      if (WevoWait.channel) {
        WevoWait.channel.port1.onmessage = null;
        WevoWait.channel.port1.close();
        WevoWait.channel.port2.close();
        WevoWait.channel = null;
      }
    },
    begin: function(timeout, resume) {
      WevoWait.resume = resume;
      WevoWait.timeout = timeout;
      WevoWait.woken = false;
      if (timeout >= 0 && (WevoWait.nesting < 3 || timeout >= 4)) {
        WevoWait.setTimer(WevoWait.nesting + 1);
      } else {
        WevoWait.channel.port2.postMessage(0);
      }
    },
    setTimer: function(nesting) {
      WevoWait.timerNesting = nesting;
      WevoWait.timer = setTimeout(WevoWait.onTimer, WevoWait.timeout);
    },
    onTimer: function() {
      WevoWait.timer = 0;
      WevoWait.nesting = WevoWait.timerNesting;
      WevoWait.finish();
    },
    onMessage: function() {
      if (!WevoWait.resume) return;
      WevoWait.nesting = 0;
      if (WevoWait.woken) {
        WevoWait.finish();
      } else if (WevoWait.timeout >= 0 && !WevoWait.timer) {
        WevoWait.setTimer(1);
      }
    },
    wake: function() {
      if (!WevoWait.resume || WevoWait.woken) return;
      WevoWait.woken = true;
      WevoWait.channel.port2.postMessage(0);
    },
    finish: function() {
      clearTimeout(WevoWait.timer);
      WevoWait.timer = 0;
      var resume = WevoWait.resume;
      WevoWait.resume = null;
      if (!resume) return;
      // The program may end before it waits again: its exit unwinds to here as ExitStatus,
      // once the page has heard of it (onExit).
      try {
        resume(performance.now());
      } catch (e) {
        if (!(e instanceof ExitStatus)) throw e;
      }
    },
  },

  wevo_web_has_page: function() {
    return Module['page'] ? 1 : 0;
  },
  wevo_web_start__deps: ['$WevoWait'],
  wevo_web_start: function() {
    WevoWait.start();
  },
  wevo_web_stop__deps: ['$WevoWait'],
  wevo_web_stop: function() {
    WevoWait.stop();
  },
  wevo_web_wait__deps: ['$WevoWait'],
  wevo_web_wait: function(timeout) {
    return Asyncify.handleSleep(function(resume) {
      WevoWait.begin(timeout, resume);
    });
  },
  wevo_web_wake__deps: ['$WevoWait'],
  wevo_web_wake: function() {
    WevoWait.wake();
  },

  wevo_web_window: function(width, height) {
    Module['page'].window(width, height);
  },
  wevo_web_show: function(visible) {
    Module['page'].show(!!visible);
  },
  wevo_web_title: function(text) {
    Module['page'].title(UTF8ToString(text));
  },
  wevo_web_icon: function(rgba, width, height, last) {
    Module['page'].icon(HEAPU8.slice(rgba, rgba + width * height * 4), width, height, !!last);
  },
  wevo_web_put: function(rgba, x, y, width, height) {
    Module['page'].put(HEAPU8.subarray(rgba, rgba + width * height * 4), x, y, width, height);
  },
  wevo_web_presented: function(x, y, width, height) {
    Module['page'].presented(x, y, width, height);
  },
  wevo_web_point: function(clientX, clientY, x, y) {
    var point = Module['page'].point(clientX, clientY);
    HEAP32[x >> 2] = point[0];
    HEAP32[y >> 2] = point[1];
  },
  wevo_web_focus: function() {
    Module['page'].focus();
  },
  wevo_web_menu: function(json) {
    Module['page'].menu(JSON.parse(UTF8ToString(json)));
  },
});
