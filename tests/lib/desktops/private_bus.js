'use strict';
// The configuration of a D-Bus daemon of a headless desktop's own: it lets any user connect, talk,
// own names and listen in, because the desktop runs as its test user while the tests and the
// program under test run as root.
function busConfig(type, socket) {
  return `<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>${type}</type>
  <listen>unix:path=${socket}</listen>
  <auth>EXTERNAL</auth>
  ${type === 'session' ? '<standard_session_servicedirs/>' : ''}
  <policy context="default">
    <allow user="*"/>
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
`;
}

module.exports = { busConfig };
