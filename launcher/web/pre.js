// Runs before the game's main(): the saves' and the embedded cloud's file
// systems, each kept in its own IndexedDB database, are loaded first; the
// cloud settings come from the page's query string or its stored settings;
// the automation protocol is offered to the page's scripts.
// The query string's options for tests and demos: ?autopilot=1 (races drive
// themselves), ?seed=N.
(function () {
  var query = new URLSearchParams(window.location.search);
  var args = [];
  if (query.get('autopilot') === '1') args.push('--autopilot');
  if (/^[0-9]+$/.test(query.get('seed') || '')) args.push('--seed', query.get('seed'));
  Module.arguments = (Module.arguments || []).concat(args);
})();

Module.preRun = Module.preRun || [];
Module.preRun.push(function () {
  var query = new URLSearchParams(window.location.search);
  var stored = {};
  try {
    stored = JSON.parse(window.localStorage.getItem('drift-garage.settings') || '{}') || {};
  } catch (e) {
    console.warn('drift-garage: the stored page settings are not JSON and were ignored');
  }
  function setting(name) {
    var value = query.get(name);
    if (value === null || value === '') value = stored[name];
    return typeof value === 'string' ? value : '';
  }

  // The game finds its folders where the desktop would, under these.
  ENV.HOME = '/home/web_user';
  ENV.XDG_DATA_HOME = '/save';
  ENV.XDG_CONFIG_HOME = '/config';
  ENV.DG_CLOUD_LOCAL_DIR = '/cloud/drift-garage';
  // A server for the cloud backups, when the page names one. The key is a
  // secret: it goes to the game and nowhere else (never to the console).
  var cloud = { cloudUrl: 'DG_CLOUD_URL', cloudAppId: 'DG_CLOUD_APP_ID', cloudKey: 'DG_CLOUD_KEY' };
  for (var name in cloud) {
    var value = setting(name);
    if (value) ENV[cloud[name]] = value;
  }

  FS.mkdir('/save');
  FS.mount(IDBFS, {}, '/save');
  FS.mkdir('/cloud');
  FS.mount(IDBFS, {}, '/cloud');
  addRunDependency('drift-garage-storage');
  FS.syncfs(true, function (error) {
    if (error) console.warn('drift-garage: the saved game could not be read from the browser storage: ' + error);
    removeRunDependency('drift-garage-storage');
  });
});

window.driftGarage = {
  // One JSON request (a string, or an object to be written as one) in, the
  // reply line out: the protocol of the desktop's --automation.
  automation: function (request) {
    var line = typeof request === 'string' ? request : JSON.stringify(request);
    return Module.ccall('dg_automation', 'string', ['string'], [line]);
  },
  // True once every save so far has reached the browser storage.
  persisted: function () {
    return !(Module.dgPersist && Module.dgPersist.busy);
  },
};
