-- The employee columns under the captions the employee editor gives them.
-- The name column is captioned "经手人" on the documents' lists, where it
-- names the person of a document; on the employee list and the employee
-- picker it is the employee's own name: a caption for one screen is the
-- row "<form name>.<column>", which the grid columns read before the
-- column's own row.
UPDATE DBFieldTable SET FieldChineseName = '员工生日' WHERE FieldNo = 'UserBirthDay';
UPDATE DBFieldTable SET FieldChineseName = '员工籍贯' WHERE FieldNo = 'UserPlace';
UPDATE DBFieldTable SET FieldChineseName = '进厂日期' WHERE FieldNo = 'UserComeDate';

INSERT INTO DBFieldTable (FieldNo, FieldChineseName, FieldType, FieldLength) VALUES
  ('FrmUser.UserName', '员工姓名', 'string', 0),
  ('FrmSelectUser.UserName', '员工姓名', 'string', 0);

UPDATE DBTable SET DBFieldChineseName = '员工生日' WHERE DBName = 'UserTableView' AND DBFieldChineseName = '天数';
UPDATE DBTable SET DBFieldChineseName = '员工籍贯' WHERE DBName = 'UserTableView' AND DBFieldChineseName = '员工交货地点';
UPDATE DBTable SET DBFieldChineseName = '进厂日期' WHERE DBName = 'UserTableView' AND DBFieldChineseName = '日期';

-- Grids laid out already: the old captions give way, a caption the user
-- chose stays.
UPDATE GridSetTable SET FieldChineseName = '员工生日' WHERE FieldNo = 'UserBirthDay' AND FieldChineseName = '天数';
UPDATE GridSetTable SET FieldChineseName = '员工籍贯' WHERE FieldNo = 'UserPlace' AND FieldChineseName = '员工交货地点';
UPDATE GridSetTable SET FieldChineseName = '进厂日期' WHERE FieldNo = 'UserComeDate' AND FieldChineseName = '日期';
UPDATE GridSetTable SET FieldChineseName = '员工姓名'
  WHERE FieldNo = 'UserName' AND FieldChineseName = '经手人' AND FormName IN ('FrmUser', 'FrmSelectUser');
