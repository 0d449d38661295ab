"""The RavoFax fax module for Python hosts, through ctypes (Python 3.7+).

Copy this one file beside the host. ``Session`` is the module in Python
terms; ``lib()`` gives the 30 exports as they are, with the records of
RavoFax.h as ctypes structures.

    import ravofax
    with ravofax.Session("/opt/fax", "demo", "demo-session") as s:
        job = s.send([("Hong", "0212345678")], "Quote", "/tmp/quote.pdf")
        event = s.wait_event(timeout=60)   # a SendResult or a ReceivedFax
        for item in s.jobs():              # every page of the job list
            print(item.job_id, item.fax_number, item.result)

What a host must know (docs/guide.md, "Hosts in other languages"):

- Every export is cdecl: the library is loaded with ctypes.CDLL, never WinDLL.
- Texts are CP949 bytes in and out; this module encodes and decodes str.
  File paths are the system's bytes (os.fsencode, UTF-8 on Linux), CP949 on
  Windows.
- Arrays the module hands out go back through VelomaFreeList; event records
  stay in the module and are copied out, then removed.
- Positions and list records are pointer-sized (8 bytes on 64-bit Linux).
- Call the module from one thread at a time. Events arrive on the fax client
  library's threads: off Windows they are queued and handed over by
  wait_event on the calling thread.
"""

import ctypes
import os
import queue
import sys
import threading
import time
from dataclasses import dataclass
from typing import Iterable, Iterator, List, Optional, Tuple, Union

ENCODING = "cp949"
ON_WINDOWS = sys.platform == "win32"

# Every code of the module's table, as RAVOFAX_ERR_... in RavoFax.h.
OK = 0
# The service's codes
ERR_SOCKET_WRITE = -1
ERR_SERVER_LINK = 1
ERR_NO_SUBJECT = 2
ERR_DATA_LENGTH = 3
ERR_ATTACHMENT = 4
ERR_DATA_CHECK = 5
ERR_QUEUE_FULL = 6
ERR_BALANCE = 7
ERR_SUSPENDED = 9
ERR_OTHER = 16
ERR_PASSWORD = 17
ERR_NO_DATA = 18
ERR_FILE_NOT_EXIST = 20
ERR_NOT_CONNECTED = 21
ERR_RESOURCES = 22
ERR_NIGHT = 23
ERR_AUTH = 25
ERR_NO_FILE = 32
ERR_CUSTOMER_FORMAT = 33
ERR_OTHER_34 = 34
ERR_DATE = 35
ERR_CALLBACK_NUMBER = 36
ERR_CALLBACK_URL = 37
ERR_TEXT_MESSAGE = 38
ERR_UPLOAD = 39
ERR_REPLAY_COUNT = 40
ERR_ANNOUNCEMENT_TYPE = 41
ERR_HEADER_FILE = 48
ERR_TAIL_FILE = 49
ERR_SENDER_LINK = 97
ERR_OTHER_153 = 153
# The module's own codes
ERR_NOT_LOGGED_IN = 3500
ERR_PARAMETER = 3501
ERR_ALREADY_LOGGED_IN = 3502
ERR_NOT_INITIALIZED = 3600
ERR_FUNCTION_NOT_FOUND = 3601
ERR_CONF_NOT_FOUND = 3602
ERR_LIB_NOT_FOUND = 3603
ERR_LIB_NOT_LOADED = 3604
ERR_OUT_OF_MEMORY = 3605
ERR_ALREADY_REGISTERED = 3700

DEFAULT_SEND_MESSAGE = 0x8001  # WM_APP + 1
DEFAULT_RECV_MESSAGE = 0x8002

# --- the records, byte for byte as the module writes them ---

c_int, c_char, c_uint, c_void_p = ctypes.c_int, ctypes.c_char, ctypes.c_uint, ctypes.c_void_p


class tag_FAX_DEST_ADDR(ctypes.Structure):
    _fields_ = [("szName", c_char * 50), ("szFaxNumber", c_char * 20)]


class tag_FAX_JOBID_INFO(ctypes.Structure):
    _fields_ = [("nJobId", c_int), ("nSubJobId", c_int), ("szSubject", c_char * 256), ("szSendTime", c_char * 20),
                ("szFaxNum", c_char * 20), ("szFeeNum", c_char * 20), ("szName", c_char * 50), ("nResult", c_int),
                ("nCurNo", c_int), ("nTotal", c_int)]


class tag_FAX_JOB_STATUS_INFO(ctypes.Structure):
    _fields_ = [("nMsgId", c_int), ("nJobId", c_int), ("nSubJobId", c_int), ("nJobType", c_int),
                ("nReportType", c_int), ("nResultCode", c_int), ("nResultCnt", c_int), ("szSubject", c_char * 256),
                ("szSendTime", c_char * 20), ("nTotalCnt", c_int), ("nSuccessCnt", c_int), ("nErrorCnt", c_int)]


class tag_FAX_MBN_INFO(ctypes.Structure):
    _fields_ = [("nMsgId", c_int), ("szSendNum", c_char * 20), ("szRecvNum", c_char * 20),
                ("szRecvTime", c_char * 20), ("nPages", c_int), ("bIsOpen", c_int), ("nCurrentNo", c_int),
                ("nTotalNo", c_int)]


class tag_FAX_SEND_DETAIL_INFO(ctypes.Structure):
    _fields_ = [("nJobType", c_int), ("nJobId", c_int), ("nSubJobId", c_int), ("szDestAddr", c_char * 64),
                ("nRetCode", c_int), ("szStartTime", c_char * 20), ("szEndTime", c_char * 20),
                ("nDuration", c_int), ("nPages", c_int), ("nFee", c_int), ("szRecvFile", c_char * 512),
                ("szRecvId", c_char * 20)]


class tag_FAX_RECV_DETAIL_INFO(ctypes.Structure):
    _fields_ = [("nMbnNo", c_int), ("nJobId", c_int), ("nSubJobId", c_int), ("szSndAddr", c_char * 64),
                ("nRetCode", c_int), ("szStartTime", c_char * 20), ("szEndTime", c_char * 20),
                ("nDuration", c_int), ("nPages", c_int), ("nFee", c_int), ("szRecvFile", c_char * 512),
                ("nMsgId", c_int)]


class FaxList(ctypes.Structure):
    """The shape of all three list records: a count and the module's array
    (pointer-aligned: 8 bytes in all on 32-bit, 16 on 64-bit)."""
    _fields_ = [("nCount", c_int), ("pArray", c_void_p)]


# Off Windows the event "window" is a struct RavoFaxWindow* whose post
# function the module calls on the fax client library's threads.
RavoFaxWindowPost = ctypes.CFUNCTYPE(None, c_void_p, c_uint, ctypes.c_size_t, ctypes.c_ssize_t)


class RavoFaxWindow(ctypes.Structure):
    _fields_ = [("post", RavoFaxWindowPost)]


for _rec, _size in ((tag_FAX_DEST_ADDR, 70), (tag_FAX_JOBID_INFO, 388), (tag_FAX_JOB_STATUS_INFO, 316),
                    (tag_FAX_MBN_INFO, 80), (tag_FAX_SEND_DETAIL_INFO, 664), (tag_FAX_RECV_DETAIL_INFO, 648),
                    (FaxList, 2 * ctypes.sizeof(c_void_p))):
    assert ctypes.sizeof(_rec) == _size, _rec.__name__

# --- the exports ---

_P = ctypes.POINTER
_c_int_p, _list_p, _text = _P(c_int), _P(FaxList), ctypes.c_char_p
_pos = ctypes.c_size_t  # RAVOFAX_POS: uintptr_t
_SIGNATURES = {
    "VelomaFaxInit": (c_int, [_text]),
    "VelomaIsInit": (c_int, []),
    "VelomaFaxExit": (None, []),
    "VelomaFaxLogin": (c_int, [c_int, c_int, _text, _text]),
    "VelomaFaxLogout": (None, []),
    "VelomaFaxSend": (c_int, [c_int, c_int, c_int, _text, _text, _c_int_p, _c_int_p, _c_int_p, _c_int_p]),
    "VelomaFaxReserve": (c_int, [c_int, c_int, c_int, _text, _text, _text, _c_int_p, _c_int_p, _c_int_p, _c_int_p]),
    "VelomaFaxCancel": (c_int, [c_int, c_int]),
    "VelomaFaxJobList": (c_int, [c_int, c_int, _text, _text, _list_p]),
    "VelomaFaxJobInfo": (c_int, [c_int, c_int]),
    "VelomaFaxJobStatusInfo": (c_int, [c_int, _P(tag_FAX_JOB_STATUS_INFO)]),
    "VelomaFaxMbnInfo": (c_int, [c_int]),
    "VelomaFaxMbnNew": (c_int, [c_int, c_int, _text, _text, _list_p]),
    "VelomaFaxConfig": (c_int, [c_int, _text, c_int, _text, c_int, _text]),
    "VelomaFreeList": (None, [_list_p]),
    "VelomaAddFaxNumber": (c_int, [_text, _text]),
    "VelomaClearFaxNumber": (c_int, []),
    "VelomaFaxRmvSendDetail": (None, [_pos]),
    "VelomaFaxRmvRecvDetail": (None, [_pos]),
    "VelomaFaxLastErrorCode": (c_int, []),
    # The module's own buffer: read it with ctypes.string_at, never free it.
    "VelomaFaxLastErrorMsg": (c_void_p, []),
    "VelomaFaxSendDetailInfo": (c_int, [_pos, _P(tag_FAX_SEND_DETAIL_INFO)]),
    "VelomaFaxRecvDetailInfo": (c_int, [_pos, _P(tag_FAX_RECV_DETAIL_INFO)]),
    "VelomaFaxReSend": (c_int, [c_int, c_int]),
    "VelomaFaxMbnList": (c_int, [c_int, c_int, c_int, c_int, _list_p]),
    # hWnd: a window handle on Windows, a struct RavoFaxWindow* elsewhere.
    "VelomaFaxSendEvent": (None, [c_void_p, c_uint]),
    "VelomaFaxRecvEvent": (None, [c_void_p, c_uint]),
    "VelomaGetFaxNumbers": (c_int, [_list_p]),
    "VelomaFaxGetNumberCount": (c_int, []),
    "VelomaFaxDebug": (None, [c_int]),
}

_lib = None
_lib_lock = threading.Lock()


def lib(path: Optional[str] = None) -> ctypes.CDLL:
    """The module, loaded once: from `path`, else $RAVOFAX_LIBRARY, else from
    beside this file, else by its name through the system's search
    (RavoFax.dll, libRavoFax.so.0)."""
    global _lib
    with _lib_lock:
        if _lib is None:
            path = path or os.environ.get("RAVOFAX_LIBRARY")
            if not path:
                name = "RavoFax.dll" if ON_WINDOWS else "libRavoFax.so.0"
                beside = os.path.join(os.path.dirname(os.path.abspath(__file__)), name)
                path = beside if os.path.exists(beside) else name
            loaded = ctypes.CDLL(path)
            for name, (restype, argtypes) in _SIGNATURES.items():
                f = getattr(loaded, name)
                f.restype, f.argtypes = restype, argtypes
            _lib = loaded
        return _lib


# --- texts ---

def text(s: Optional[Union[str, bytes]]) -> Optional[bytes]:
    """A text as the module takes it: CP949 bytes (bytes pass unchanged)."""
    if s is None or isinstance(s, bytes):
        return s
    return s.encode(ENCODING)


def path_bytes(p: Optional[Union[str, bytes, "os.PathLike[str]"]]) -> Optional[bytes]:
    """A file or folder path: CP949 on Windows, the system's bytes elsewhere."""
    if p is None:
        return None
    p = os.fspath(p)
    if isinstance(p, bytes):
        return p
    return p.encode(ENCODING) if ON_WINDOWS else os.fsencode(p)


def _str(field: bytes) -> str:
    return field.split(b"\0", 1)[0].decode(ENCODING, errors="replace")


class RavoFaxError(Exception):
    """A call the module refused: its code and its message."""

    def __init__(self, call: str, code: int, raw_message: bytes):
        self.call = call
        self.code = code
        self.raw_message = raw_message  # the module's CP949 bytes as it gave them
        self.message = raw_message.decode(ENCODING, errors="replace")
        super().__init__("%s failed: %d %s" % (call, code, self.message))

    @classmethod
    def last(cls, call: str) -> "RavoFaxError":
        m = lib()
        msg = m.VelomaFaxLastErrorMsg()
        return cls(call, m.VelomaFaxLastErrorCode(), ctypes.string_at(msg) if msg else b"")


def _ok(result: int, call: str) -> None:
    if result == 0:
        raise RavoFaxError.last(call)


# --- what the calls answer ---

@dataclass(frozen=True)
class Submission:
    msg_id: int
    job_id: int
    job_type: int
    pages: int


@dataclass(frozen=True)
class Destination:
    name: str
    number: str


@dataclass(frozen=True)
class JobItem:
    job_id: int
    sub_job_id: int
    subject: str
    send_time: str
    fax_number: str
    fee_number: str
    name: str
    result: int
    current_no: int  # running number in the whole list
    total: int       # the list's length


@dataclass(frozen=True)
class JobStatus:
    msg_id: int
    job_id: int
    sub_job_id: int
    job_type: int
    report_type: int
    result_code: int
    result_count: int
    subject: str
    send_time: str
    total_count: int
    success_count: int
    error_count: int


@dataclass(frozen=True)
class MailItem:
    msg_id: int
    sender: str
    recipient: str
    received_at: str
    pages: int
    opened: bool
    current_no: int
    total: int


@dataclass(frozen=True)
class SendResult:
    """One destination's outcome (result_code 0: sent)."""
    job_type: int
    job_id: int
    sub_job_id: int
    destination: str
    result_code: int
    start_time: str
    end_time: str
    duration: int
    pages: int
    fee: int
    recv_file: str  # the fax image's download address, empty when there is none
    receipt_id: str


@dataclass(frozen=True)
class ReceivedFax:
    mailbox_no: int
    job_id: int
    sub_job_id: int
    sender: str
    result_code: int
    start_time: str
    end_time: str
    duration: int
    pages: int
    fee: int
    recv_file: str
    msg_id: int


def _job_item(r: tag_FAX_JOBID_INFO) -> JobItem:
    return JobItem(r.nJobId, r.nSubJobId, _str(r.szSubject), _str(r.szSendTime), _str(r.szFaxNum),
                   _str(r.szFeeNum), _str(r.szName), r.nResult, r.nCurNo, r.nTotal)


def _mail_item(r: tag_FAX_MBN_INFO) -> MailItem:
    return MailItem(r.nMsgId, _str(r.szSendNum), _str(r.szRecvNum), _str(r.szRecvTime), r.nPages, r.bIsOpen != 0,
                    r.nCurrentNo, r.nTotalNo)


# --- the events window off Windows ---
# Its post function only queues the message, on whatever thread the fax
# client library calls it. The object and the callback live as long as the
# process: a library thread may still hold the address.

_events: "queue.Queue[Tuple[int, int]]" = queue.Queue()


@RavoFaxWindowPost
def _post(self, msg, wparam, lparam):
    _events.put((msg, lparam))


_window = RavoFaxWindow(_post)

_open_session: Optional["Session"] = None
_session_lock = threading.Lock()


class Session:
    """The module's one session: opening it loads the fax client library from
    `lib_dir` (lumioCLIB.dll and lumio.conf; None: the current directory) and
    logs in; close() (or leaving the with block) stops the events, logs out
    and unloads it. The module has one client per process, so one session is
    open at a time.

    On Windows pass the window that receives the event messages and call
    take_event from its window procedure; elsewhere leave it out and call
    wait_event."""

    def __init__(self, lib_dir, user_id: str, session_id: str, bind_value1: int = 0, bind_value2: int = 0,
                 window: Optional[int] = None, send_message: int = DEFAULT_SEND_MESSAGE,
                 recv_message: int = DEFAULT_RECV_MESSAGE, library: Optional[str] = None):
        global _open_session
        m = lib(library)
        with _session_lock:
            if _open_session is not None:
                raise RuntimeError("a RavoFax session is open already")
            if window is None:
                if ON_WINDOWS:
                    raise ValueError("on Windows the events need a window")
                window = ctypes.addressof(_window)
            _ok(m.VelomaFaxInit(path_bytes(lib_dir)), "VelomaFaxInit")
            # Before the login: a result can arrive before a send returns.
            m.VelomaFaxSendEvent(window, send_message)
            m.VelomaFaxRecvEvent(window, recv_message)
            if m.VelomaFaxLogin(bind_value1, bind_value2, text(user_id), text(session_id)) == 0:
                error = RavoFaxError.last("VelomaFaxLogin")
                _stop_events(m)
                m.VelomaFaxExit()
                raise error
            self._m = m
            self._send_message = send_message
            self._recv_message = recv_message
            self._closed = False
            _open_session = self

    def __enter__(self) -> "Session":
        return self

    def __exit__(self, *exc) -> None:
        self.close()

    def close(self) -> None:
        global _open_session
        with _session_lock:
            if self._closed:
                return
            self._closed = True
            # No more posts once these return; the logout discards what was not read.
            _stop_events(self._m)
            self._m.VelomaFaxLogout()
            self._m.VelomaFaxExit()
            while not _events.empty():
                _events.get_nowait()
            _open_session = None

    def _alive(self) -> ctypes.CDLL:
        if self._closed:
            raise RuntimeError("the session is closed")
        return self._m

    def debug(self, on: bool = True) -> None:
        """Switches the module's log (FAX_LOG/SelmFax.log under the library's folder)."""
        self._alive().VelomaFaxDebug(1 if on else 0)

    # --- submission ---

    def set_destinations(self, to: Iterable[Union[Destination, Tuple[str, str]]]) -> None:
        """Replaces the module's destination list with (name, number) pairs."""
        m = self._alive()
        m.VelomaClearFaxNumber()
        for d in to:
            name, number = (d.name, d.number) if isinstance(d, Destination) else d
            _ok(m.VelomaAddFaxNumber(text(name), text(number)), "VelomaAddFaxNumber")

    def destinations(self) -> List[Destination]:
        lst = FaxList()
        _ok(self._alive().VelomaGetFaxNumbers(ctypes.byref(lst)), "VelomaGetFaxNumbers")
        return self._read_list(lst, tag_FAX_DEST_ADDR,
                               lambda r: Destination(_str(r.szName), _str(r.szFaxNumber)))

    def send(self, to, subject: str, file_path, msg_id: int = 0, job_type: int = 1,
             fee_type: int = 0) -> Submission:
        """Sends file_path now to every destination of `to`."""
        self.set_destinations(to)
        out = [c_int() for _ in range(4)]
        _ok(self._m.VelomaFaxSend(msg_id, job_type, fee_type, text(subject), path_bytes(file_path),
                                  *map(ctypes.byref, out)), "VelomaFaxSend")
        return Submission(*(o.value for o in out))

    def reserve(self, to, subject: str, file_path, reserve_time: str, msg_id: int = 0, job_type: int = 1,
                fee_type: int = 0) -> Submission:
        """As send, for the time reserve_time (YYYYMMDDhhmm)."""
        self.set_destinations(to)
        out = [c_int() for _ in range(4)]
        _ok(self._m.VelomaFaxReserve(msg_id, job_type, fee_type, text(subject), path_bytes(file_path),
                                     text(reserve_time), *map(ctypes.byref, out)), "VelomaFaxReserve")
        return Submission(*(o.value for o in out))

    def cancel(self, job_id: int, sub_job_id: int) -> None:
        _ok(self._alive().VelomaFaxCancel(job_id, sub_job_id), "VelomaFaxCancel")

    def resend(self, job_id: int, sub_job_id: int) -> None:
        _ok(self._alive().VelomaFaxReSend(job_id, sub_job_id), "VelomaFaxReSend")

    # --- queries ---

    def job_list(self, page_lines: int = 32, page_index: int = 1, start: Optional[str] = None,
                 end: Optional[str] = None) -> List[JobItem]:
        """One page (up to 32 items) of the sent jobs between two times
        YYYYMMDD[hh[mm[ss]]] (None: open)."""
        lst = FaxList()
        _ok(self._alive().VelomaFaxJobList(page_lines, page_index, text(start), text(end), ctypes.byref(lst)),
            "VelomaFaxJobList")
        return self._read_list(lst, tag_FAX_JOBID_INFO, _job_item)

    def jobs(self, start: Optional[str] = None, end: Optional[str] = None) -> Iterator[JobItem]:
        """Every item of the job list, a page at a time."""
        return _pages(lambda page: self.job_list(32, page, start, end))

    def job_info(self, job_id: int, sub_job_id: int) -> bool:
        return self._alive().VelomaFaxJobInfo(job_id, sub_job_id) != 0

    def job_status(self, job_id: int) -> JobStatus:
        r = tag_FAX_JOB_STATUS_INFO()
        _ok(self._alive().VelomaFaxJobStatusInfo(job_id, ctypes.byref(r)), "VelomaFaxJobStatusInfo")
        return JobStatus(r.nMsgId, r.nJobId, r.nSubJobId, r.nJobType, r.nReportType, r.nResultCode, r.nResultCnt,
                         _str(r.szSubject), _str(r.szSendTime), r.nTotalCnt, r.nSuccessCnt, r.nErrorCnt)

    def mailbox(self, page_lines: int = 32, page_index: int = 1, start: int = 0, end: int = 0) -> List[MailItem]:
        """One page of the received faxes between two dates YYYYMMDD (0: open)."""
        lst = FaxList()
        _ok(self._alive().VelomaFaxMbnList(page_lines, page_index, start, end, ctypes.byref(lst)), "VelomaFaxMbnList")
        return self._read_list(lst, tag_FAX_MBN_INFO, _mail_item)

    def mail(self, start: int = 0, end: int = 0) -> Iterator[MailItem]:
        """Every received fax, a page at a time."""
        return _pages(lambda page: self.mailbox(32, page, start, end))

    def new_mail(self, page_lines: int = 32, page_index: int = 1, start: Optional[str] = None,
                 end: Optional[str] = None) -> List[MailItem]:
        """One page of the faxes not yet opened, between two times as job_list takes them."""
        lst = FaxList()
        _ok(self._alive().VelomaFaxMbnNew(page_lines, page_index, text(start), text(end), ctypes.byref(lst)),
            "VelomaFaxMbnNew")
        return self._read_list(lst, tag_FAX_MBN_INFO, _mail_item)

    def mark_opened(self, msg_id: int) -> None:
        _ok(self._alive().VelomaFaxMbnInfo(msg_id), "VelomaFaxMbnInfo")

    def notify(self, use_mail: bool, mail: str, use_sms: bool, sms: str, use_mobile: bool, mobile: str) -> None:
        """Notification settings; the service takes all three at once."""
        _ok(self._alive().VelomaFaxConfig(int(use_mail), text(mail), int(use_sms), text(sms), int(use_mobile),
                                          text(mobile)), "VelomaFaxConfig")

    # --- events ---

    def wait_event(self, timeout: Optional[float] = None) -> Optional[Union[SendResult, ReceivedFax]]:
        """Off Windows: the next send result or received fax, read and removed
        on the calling thread, or None when none came within `timeout` seconds."""
        self._alive()
        until = None if timeout is None else time.monotonic() + timeout
        while True:
            left = None if until is None else max(0.0, until - time.monotonic())
            try:
                msg, pos = _events.get(timeout=left)
            except queue.Empty:
                return None
            event = self.take_event(msg, pos)
            if event is not None:
                return event

    def take_event(self, msg: int, lparam: int) -> Optional[Union[SendResult, ReceivedFax]]:
        """The record announced by an event message (as the window procedure
        got it), read and removed; None for another message or a record gone."""
        m = self._alive()
        pos = lparam & ((1 << (8 * ctypes.sizeof(c_void_p))) - 1)
        if msg == self._send_message:
            r = tag_FAX_SEND_DETAIL_INFO()
            if not m.VelomaFaxSendDetailInfo(pos, ctypes.byref(r)):
                return None
            m.VelomaFaxRmvSendDetail(pos)
            return SendResult(r.nJobType, r.nJobId, r.nSubJobId, _str(r.szDestAddr), r.nRetCode, _str(r.szStartTime),
                              _str(r.szEndTime), r.nDuration, r.nPages, r.nFee, _str(r.szRecvFile), _str(r.szRecvId))
        if msg == self._recv_message:
            r = tag_FAX_RECV_DETAIL_INFO()
            if not m.VelomaFaxRecvDetailInfo(pos, ctypes.byref(r)):
                return None
            m.VelomaFaxRmvRecvDetail(pos)
            return ReceivedFax(r.nMbnNo, r.nJobId, r.nSubJobId, _str(r.szSndAddr), r.nRetCode, _str(r.szStartTime),
                               _str(r.szEndTime), r.nDuration, r.nPages, r.nFee, _str(r.szRecvFile), r.nMsgId)
        return None

    def _read_list(self, lst: FaxList, record, convert) -> list:
        """Copies the module's array out and gives it back."""
        try:
            if not lst.pArray or lst.nCount <= 0:
                return []
            array = ctypes.cast(lst.pArray, ctypes.POINTER(record * lst.nCount)).contents
            return [convert(r) for r in array]
        finally:
            self._m.VelomaFreeList(ctypes.byref(lst))


def _stop_events(m: ctypes.CDLL) -> None:
    m.VelomaFaxSendEvent(None, 0)
    m.VelomaFaxRecvEvent(None, 0)


def _pages(page) -> Iterator:
    """Pages on while the last item's running number is below the list's total."""
    index = 1
    while True:
        items = page(index)
        yield from items
        if not items or items[-1].current_no >= items[-1].total:
            return
        index += 1
