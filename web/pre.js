// Runs inside the game's module before it starts. The data directory (progress,
// the remote-config cache, the analytics journal) is kept in the browser's
// IndexedDB: read back before the game starts, written back after every change.
Module.preRun = Module.preRun || [];
Module.preRun.push(function () {
  var dir = Module.dataDir || '/data';
  FS.mkdir(dir);
  FS.mount(IDBFS, {}, dir);
  addRunDependency('data-dir');
  FS.syncfs(true, function (err) {
    if (err) console.warn('Skybounce: saved progress could not be read (' + err + '); starting fresh');
    removeRunDependency('data-dir');
  });

  var dirty = false, busy = false;
  function persist() {
    if (busy || !dirty) return;
    dirty = false;
    busy = true;
    FS.syncfs(false, function (err) {
      busy = false;
      if (err) console.warn('Skybounce: progress could not be saved (' + err + ')');
      persist();  // changes made meanwhile
    });
  }
  function touched(path) {
    if (typeof path !== 'string' || (path !== dir && path.indexOf(dir + '/') !== 0)) return;
    if (!dirty) setTimeout(persist, 0);  // once the current frame is done
    dirty = true;
  }
  function watch(name, pathOf) {
    var original = FS[name];
    FS[name] = function () {
      var result = original.apply(FS, arguments);
      touched(pathOf.apply(null, arguments));
      return result;
    };
  }
  watch('write', function (stream) { return stream && stream.path; });
  watch('truncate', function (path) { return path; });
  watch('ftruncate', function (fd) { var s = FS.getStream(fd); return s && s.path; });
  watch('unlink', function (path) { return path; });
  watch('rmdir', function (path) { return path; });
  watch('mkdir', function (path) { return path; });
  watch('rename', function (from, to) { touched(from); return to; });
  document.addEventListener('visibilitychange', function () { if (document.hidden) persist(); });

  // True when everything the game wrote is in IndexedDB.
  Module.dataSaved = function () { return !dirty && !busy; };
  Module.readDataFile = function (path) { return FS.readFile(dir + '/' + path, { encoding: 'utf8' }); };
});
